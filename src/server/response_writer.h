// Writes a connection's answers: the header, the body, collected output and the socket sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/answer_file.h"

namespace vidoria {

class Connection;
class ServerRequest;
class ServerResponse;

// What a file stretch's writer knows of the answer's body after it.
enum class FileFollows {
  kUnknown,
  // The rest of the body is this file's next bytes, up to the announced length, written stretch
  // after stretch by later WriteFile calls: the writer may hand the socket some of them ahead.
  kToTheEnd,
};

// Part of one Connection and used from its jobs only (no lock). It turns Write and WriteHeader
// into bytes for the connection's Socket, keeps what the socket did not take yet, and reports
// each send back to the connection (OnSent), which runs the data-out events.
//
// The writer owns the response record's phase and ContentOut; see ServerResponse.
//
// Output waiting to leave is the text in out_, then at most one stretch of the answer's file
// (file_), sent with Socket::SendFile. Text or a stretch written while one waits is put behind
// it by reading the waiting stretch into out_ first, so bytes leave in the order written.
class ResponseWriter {
 public:
  // `request` and `response` are the connection's records this writer answers (its exchange's).
  ResponseWriter(Connection& connection, ServerRequest& request, ServerResponse& response)
      : connection_(connection), request_(request), response_(response) {}
  ResponseWriter(const ResponseWriter&) = delete;
  ResponseWriter& operator=(const ResponseWriter&) = delete;

  void Write(std::string_view text);
  // Writes `length` bytes of the file at `path` from `offset` as Write writes text (the same
  // checks, errors, ContentOut and Done, the header first), but they leave straight from the
  // file, each send reported as for text. The file stays open for the answer's further pieces
  // (AnswerFile). Answers without an announced length, or collected output, get the bytes as
  // text. When the file cannot be opened, ends or fails before the stretch has left, the bytes
  // not sent are taken back from ContentOut (Done falls) and `onReadError` runs as an event.
  //
  // With FileFollows::kToTheEnd one send may carry the file's next bytes too (up to
  // kSendAheadPieces pieces), as the kernel takes them: a reader that takes a lot per wake-up
  // then costs one system call for several pieces. Fifteen ahead (1 MB a call) fill the room a
  // phone's connection finds at a wake-up (about 1.3 MB on loopback) in two calls; four pieces a
  // call took six. At 31 ahead (2 MB, as nginx sends) one fast reader on loopback got a third
  // dearer, the sender holding the socket for long stretches while its reader waited. Bytes sent
  // ahead are counted and reported only when their stretch is written, as if sent then, so every
  // event, count and log line stays as without; a later write that is not that continuation is an
  // EConnection error.
  void WriteFile(const std::string& path, int64_t offset, int64_t length,
                 std::function<void(Connection&)> onReadError,
                 FileFollows follows = FileFollows::kUnknown);
  static constexpr int kSendAheadPieces = 15;
  // The answer's file, opened already by the handler that chose it: WriteFile of its path sends
  // from it instead of opening the path again. Closed with the answer like a file WriteFile
  // opened; ignored while a stretch of another file is still waiting.
  void UseFile(AnswerFile file);
  void WriteHeader(bool sendNow);
  void WriteHeader(std::string_view headerText, bool sendNow);
  // Sends the output collected during an event, with its computed length when none was set.
  void Flush();
  // Hands waiting output to the socket until it is all taken or the socket would block; on
  // write readiness again. Posts the data-sent message once all output has left.
  void TrySend();
  // A header sent while its body was still to be written waits in the kernel for that body's
  // first bytes, so that both leave in one packet; this sends it alone when the job that wrote
  // it ends without them. The end of the last answer of a connection waits for the close, which
  // sends it with the end of the stream. Called when each job of the connection ends.
  void ReleaseHeld();
  // The connection closes now: what waits for the close must not be dropped by a reset.
  void BeforeClose();

  // The data-sent message is being handled: the next complete send may post another one.
  void DataSentArrived() { dataSentQueued_ = false; }
  // The socket reported room to write: sends are tried again.
  void WriteReady() { full_ = false; }
  bool SentSomething() const { return sentSomething_; }
  // Between answers: gives back the memory of output buffers that hold nothing now.
  void ReleaseBuffers();
  // The connection closed: its output goes, and the answer's file is closed now.
  void DropOutput();

 private:
  void WriteHeaderNow(bool sendNow);
  void SendBody(std::string_view text);
  // The answer's header is written, and its body all of it (`written`) or not yet.
  void MarkWritten(bool written);
  // Counts `size` more body bytes as written; raises the errors of writing past the length.
  void CountBody(int64_t size);
  // Reads the waiting stretch into out_, behind the text before it.
  void SettleFile();
  // The waiting stretch could not be sent to its end: takes its bytes back and reports.
  void FileFailed();
  // Accounts `n` bytes taken by the socket against the answer being delivered.
  void Delivered(size_t n);
  // Writing anything but the continuation sent ahead is an error.
  void CheckNoneAhead() const;

  Connection& connection_;
  ServerRequest& request_;
  ServerResponse& response_;
  bool headerWritten_ = false;    // a header of the current answer went into the output
  int64_t contentToWrite_ = -1;   // body bytes still to be written; -1: length unknown
  int64_t bytesToDeliver_ = -1;   // header and body bytes still to leave; -1: unknown
  bool outputBuffering_ = false;  // Write collects into outputBuffer_ until Flush
  std::string outputBuffer_;
  // Socket output not yet taken by the kernel: out_ from outPos_ on, then file_.
  std::string out_;
  size_t outPos_ = 0;
  AnswerFile file_;
  int64_t fileOffset_ = 0;  // the waiting stretch of file_
  int64_t fileLeft_ = 0;
  bool fileFollows_ = false;  // the answer's body continues file_ to its end (kToTheEnd)
  // Bytes of file_ from fileOffset_ + fileLeft_ on that left already, ahead of their stretch.
  int64_t ahead_ = 0;
  std::function<void(Connection&)> onFileError_;
  bool sending_ = false;     // TrySend is running (handlers of OnSent may call it again)
  bool sendFailed_ = false;  // the peer is gone; its hang-up closes the connection
  // A send found the socket full, or took only part of what it was offered: a further send would
  // be refused (and a refused sendfile still reads its pages), so none is tried until the write
  // readiness (WriteReady). Output waiting meanwhile keeps that readiness asked for. A file that
  // merely ended early shows as the failure of the send after the readiness.
  bool full_ = false;
  bool sentSomething_ = false;   // any byte left through this connection
  bool dataSentQueued_ = false;  // a data-sent message waits in the queue
  bool held_ = false;            // the last send asked the kernel to wait for more (ReleaseHeld)
  bool corked_ = false;          // the socket is corked for the connection's last answer
  bool closeFollows_ = false;    // that answer has left whole: the close follows it
};

}  // namespace vidoria
