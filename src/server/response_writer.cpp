#include "server/response_writer.h"

#include <algorithm>

#include "server/connection.h"
#include "server/exceptions.h"
#include "server/http_server.h"

namespace vidoria {

namespace {
// The most one send carries, and the piece the send-ahead counts in.
constexpr size_t kSendBlock = HttpServer::kPieceSize;
}  // namespace

void ResponseWriter::Write(std::string_view text) {
  Connection& c = connection_;
  if (!c.Open()) return;
  if (response_.Done()) throw EConnection("Error! Answer allready sent for this request.");
  c.idle_.Apply(c.Settings().timeout.afterDataSend);
  auto checkLength = [&] {
    if (response_.HasContentLength() &&
        static_cast<int64_t>(text.size()) > response_.ContentLength() - response_.contentOut) {
      throw EConnection("Error! Sending more data out than specified in header.");
    }
  };
  if (response_.HeaderSent()) {
    checkLength();
    SendBody(text);
    return;
  }
  if (!response_.HasContentLength() || outputBuffering_) {
    outputBuffering_ = true;
    outputBuffer_.append(text);
    return;
  }
  WriteHeaderNow(text.empty());
  checkLength();
  SendBody(text);
}

void ResponseWriter::WriteHeader(bool sendNow) {
  if (response_.HeaderSent()) {
    throw EConnection("Error! Sending multiple headers for one request.");
  }
  connection_.idle_.Apply(connection_.Settings().timeout.afterDataSend);
  WriteHeaderNow(sendNow);
}

void ResponseWriter::WriteHeader(std::string_view headerText, bool sendNow) {
  if (headerText.empty()) {
    request_.close = true;
    return;
  }
  response_.SetHeaderText(headerText);
  WriteHeader(sendNow);
}

void ResponseWriter::WriteHeaderNow(bool sendNow) {
  if (headerWritten_) {
    throw EConnection("Last header intercepted with new header, before data sent out.");
  }
  // Written straight behind whatever output still waits, without a text of its own.
  const size_t headerStart = out_.size();
  // Room for a usual header at once, instead of growing the buffer line by line.
  out_.reserve(headerStart + 256);
  out_.append("HTTP/1.1 ").append(std::to_string(response_.statusCode)).append(" ");
  out_.append(response_.statusText).append("\r\n");
  response_.AppendHeaderText(out_);
  if (request_.close) out_.append("Connection: close\r\n");
  out_.append("\r\n");
  const size_t headerSize = out_.size() - headerStart;
  response_.phase = ServerResponse::Phase::kWriting;
  closeFollows_ = false;
  if (response_.sendContent && !response_.HasContentLength()) {
    contentToWrite_ = -1;
    bytesToDeliver_ = -1;
  } else {
    try {
      contentToWrite_ = response_.sendContent ? response_.ContentLength() : 0;
    } catch (...) {
      out_.resize(headerStart);  // a length that is no number leaves no header behind
      throw;
    }
    // A HEAD answer announces the length but carries no body.
    if (!response_.sendContent) response_.SetValue("CONTENT-LENGTH", "");
    bytesToDeliver_ = static_cast<int64_t>(headerSize) + contentToWrite_;
  }
  MarkWritten(contentToWrite_ == 0);
  // The session lock of a request is released once its last byte has been written.
  if (response_.Done()) connection_.ReleaseSessionLock();
  headerWritten_ = true;
  // With a body to follow and no hurry, the header leaves together with its first piece.
  if (sendNow || contentToWrite_ <= 0) TrySend();
}

void ResponseWriter::MarkWritten(bool written) {
  response_.phase = written ? ServerResponse::Phase::kWritten : ServerResponse::Phase::kWriting;
}

void ResponseWriter::CountBody(int64_t size) {
  if (!headerWritten_) {
    throw EConnection("Trying to send Data without Header. Call WriteHeader before Write.");
  }
  if (contentToWrite_ >= 0) {
    if (size > contentToWrite_) {
      throw EConnection("Trying to send more Data out than specified in Header.");
    }
    contentToWrite_ -= size;
  }
  MarkWritten(contentToWrite_ == 0);
  response_.contentOut += size;
  if (response_.Done()) connection_.ReleaseSessionLock();
}

void ResponseWriter::CheckNoneAhead() const {
  if (ahead_ > 0) {
    throw EConnection("Error! Writing other data than the file sent ahead for this request.");
  }
}

void ResponseWriter::SendBody(std::string_view text) {
  if (text.empty()) return;
  CheckNoneAhead();
  CountBody(static_cast<int64_t>(text.size()));
  if (fileLeft_ > 0) SettleFile();
  out_.append(text);
  TrySend();
}

void ResponseWriter::WriteFile(const std::string& path, int64_t offset, int64_t length,
                               std::function<void(Connection&)> onReadError, FileFollows follows) {
  Connection& c = connection_;
  if (!c.Open() || length <= 0) return;
  if (!response_.HeaderSent() && (!response_.HasContentLength() || outputBuffering_)) {
    // Collected output is text until the event ends; so are these bytes then.
    AnswerFile file;
    std::string bytes;
    const bool whole = file.Open(path) && file.ReadInto(offset, length, bytes);
    Write(bytes);
    if (!whole) c.RunEvent(onReadError);
    return;
  }
  if (response_.Done()) throw EConnection("Error! Answer allready sent for this request.");
  c.idle_.Apply(c.Settings().timeout.afterDataSend);
  if (!response_.HeaderSent()) WriteHeaderNow(false);
  if (response_.HasContentLength() && length > response_.ContentLength() - response_.contentOut) {
    throw EConnection("Error! Sending more data out than specified in header.");
  }
  if (ahead_ > 0 && (fileLeft_ > 0 || offset != fileOffset_ || path != file_.Path())) {
    CheckNoneAhead();
  }
  CountBody(length);
  if (fileLeft_ > 0) SettleFile();
  fileOffset_ = offset;
  fileLeft_ = length;
  fileFollows_ = follows == FileFollows::kToTheEnd;
  onFileError_ = std::move(onReadError);
  // What was written before the piece leaves even when the file cannot be had.
  if (!file_.Open(path)) FileFailed();
  TrySend();
}

void ResponseWriter::UseFile(AnswerFile file) {
  if (fileLeft_ == 0 && ahead_ == 0) file_ = std::move(file);
}

void ResponseWriter::SettleFile() {
  const size_t before = out_.size();
  const bool whole = file_.ReadInto(fileOffset_, fileLeft_, out_);
  const auto read = static_cast<int64_t>(out_.size() - before);
  fileOffset_ += read;
  fileLeft_ -= read;
  if (whole) {
    onFileError_ = nullptr;
  } else {
    FileFailed();
  }
}

void ResponseWriter::FileFailed() {
  const int64_t unsent = fileLeft_;
  fileLeft_ = 0;
  // A file that failed once is opened afresh by whatever comes next.
  file_.Close();
  response_.contentOut -= unsent;
  if (contentToWrite_ >= 0) contentToWrite_ += unsent;
  MarkWritten(contentToWrite_ == 0);
  std::function<void(Connection&)> handler;
  handler.swap(onFileError_);
  connection_.RunEvent(handler);
}

void ResponseWriter::Flush() {
  if (!outputBuffering_) return;
  outputBuffering_ = false;
  if (response_.Done()) throw EConnection("Error! Answer allready sent for this request.");
  if (!response_.HeaderSent()) {
    if (!response_.HasContentLength()) {
      response_.SetContentLength(static_cast<int64_t>(outputBuffer_.size()));
    }
    WriteHeaderNow(false);
  }
  std::string collected;
  collected.swap(outputBuffer_);
  SendBody(collected);
}

void ResponseWriter::TrySend() {
  // Sends inside OnDataOut handlers land here again; the outer loop sends what they added.
  if (sending_ || sendFailed_ || !connection_.Open()) return;
  sending_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{sending_};
  Socket& socket = *connection_.socket_;
  // The last answer of a connection leaves together with the end of the stream: one packet
  // instead of two for an answer that fits in one. A longer one is not worth holding back.
  if (request_.close && !corked_ && (outPos_ < out_.size() || fileLeft_ > 0) &&
      bytesToDeliver_ >= 0 && bytesToDeliver_ <= static_cast<int64_t>(kSendBlock)) {
    socket.Cork(true);
    corked_ = true;
  }
  // Raised before any send can find the buffer full, so that its write readiness is not skipped.
  if (outPos_ < out_.size() || fileLeft_ > 0) connection_.OutputWaiting(true);
  bool sentNow = false;
  while ((outPos_ < out_.size() || fileLeft_ > 0) && connection_.Open()) {
    if (full_ && (outPos_ < out_.size() || ahead_ == 0)) break;
    Socket::Result sent;
    if (outPos_ < out_.size()) {
      const size_t tail = out_.size() - outPos_;
      const size_t chunk = std::min(tail, kSendBlock);
      // Text that ends where a file stretch begins is topped up from the file, and the two count
      // as one send: sends and their reports come out as if the bytes were all text.
      const bool topUp = chunk == tail && chunk < kSendBlock && fileLeft_ > 0;
      const bool more = topUp || (chunk == tail && contentToWrite_ > 0);
      sent = socket.Send(out_.data() + outPos_, chunk, more);
      if (sent.status == Socket::Status::kDone) {
        full_ = sent.bytes < chunk;
        held_ = more;
        outPos_ += sent.bytes;
        if (outPos_ == out_.size()) {
          out_.clear();
          outPos_ = 0;
        }
        if (topUp && sent.bytes == chunk) {
          // Whatever keeps the file's bytes back now shows again at the next turn.
          const size_t offered = std::min(static_cast<size_t>(fileLeft_), kSendBlock - chunk);
          const Socket::Result rest = socket.SendFile(file_.Fd(), fileOffset_, offered);
          full_ = rest.status != Socket::Status::kDone || rest.bytes < offered;
          if (rest.status == Socket::Status::kDone) {
            held_ = false;
            fileOffset_ += static_cast<int64_t>(rest.bytes);
            fileLeft_ -= static_cast<int64_t>(rest.bytes);
            sent.bytes += rest.bytes;
          }
        }
      }
    } else if (ahead_ > 0) {
      // These bytes left with an earlier send; they count as sent now, when they were written.
      sent = {Socket::Status::kDone, static_cast<size_t>(std::min(fileLeft_, ahead_))};
      ahead_ -= static_cast<int64_t>(sent.bytes);
      fileOffset_ += static_cast<int64_t>(sent.bytes);
      fileLeft_ -= static_cast<int64_t>(sent.bytes);
    } else {
      const auto stretch = std::min(static_cast<size_t>(fileLeft_), kSendBlock);
      size_t extra = 0;
      if (fileFollows_ && stretch == static_cast<size_t>(fileLeft_) && contentToWrite_ > 0) {
        extra = std::min(static_cast<size_t>(contentToWrite_), kSendAheadPieces * kSendBlock);
      }
      sent = socket.SendFile(file_.Fd(), fileOffset_, stretch + extra);
      if (sent.status == Socket::Status::kDone) {
        full_ = sent.bytes < stretch + extra;
        held_ = false;
        const size_t own = std::min(sent.bytes, stretch);
        ahead_ = static_cast<int64_t>(sent.bytes - own);
        sent.bytes = own;
        fileOffset_ += static_cast<int64_t>(own);
        fileLeft_ -= static_cast<int64_t>(own);
      }
    }
    if (sent.status == Socket::Status::kWouldBlock) {
      full_ = true;
      break;  // write readiness resumes
    }
    if (sent.status == Socket::Status::kFileFailed) {
      FileFailed();
      continue;
    }
    if (sent.status != Socket::Status::kDone) {
      sendFailed_ = true;
      break;
    }
    sentNow = sentSomething_ = true;
    Delivered(sent.bytes);
    connection_.OnSent(sent.bytes);
  }
  connection_.OutputWaiting(!sendFailed_ && (outPos_ < out_.size() || fileLeft_ > 0));
  if (outPos_ > 0 && outPos_ >= out_.size() / 2) {
    out_.erase(0, outPos_);
    outPos_ = 0;
  }
  if (sentNow && out_.empty() && fileLeft_ == 0 && !sendFailed_ && !dataSentQueued_) {
    dataSentQueued_ = true;
    connection_.AllOutputSent();
  }
}

void ResponseWriter::ReleaseHeld() {
  if (!held_ && !corked_) return;
  if (!connection_.Open() || sendFailed_) {
    held_ = corked_ = false;
    return;
  }
  // The close that follows the answer's end sends what waits, with the end of the stream.
  if (corked_ && closeFollows_) return;
  held_ = false;
  if (corked_) {
    corked_ = false;
    connection_.socket_->Cork(false);
    return;
  }
  connection_.socket_->Push();
}

void ResponseWriter::BeforeClose() {
  if (corked_ && !sendFailed_ && connection_.socket_->HasUnread()) connection_.socket_->Cork(false);
  corked_ = false;
}

void ResponseWriter::Delivered(size_t n) {
  if (!response_.HeaderSent() || bytesToDeliver_ < 0) return;
  bytesToDeliver_ -= static_cast<int64_t>(n);
  if (bytesToDeliver_ <= 0) {
    response_.phase = ServerResponse::Phase::kSent;
    request_.started = false;
    request_.active = false;
    headerWritten_ = false;
    fileFollows_ = false;
    ahead_ = 0;     // none can be left: they were all part of this answer's length
    file_.Close();  // the answer has left; the next one opens its own
    closeFollows_ = request_.close;
  }
}

}  // namespace vidoria

namespace vidoria {

void ResponseWriter::ReleaseBuffers() {
  // An idle keep-alive connection should cost next to nothing: a piece-sized buffer kept from
  // the last answer would be most of it.
  if (out_.empty()) {
    std::string().swap(out_);
    outPos_ = 0;
  }
  if (outputBuffer_.empty()) std::string().swap(outputBuffer_);
}

void ResponseWriter::DropOutput() {
  full_ = false;
  fileLeft_ = 0;
  fileFollows_ = false;
  ahead_ = 0;
  file_.Close();
  onFileError_ = nullptr;
  std::string().swap(out_);
  outPos_ = 0;
  std::string().swap(outputBuffer_);
}

}  // namespace vidoria
