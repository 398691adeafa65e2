/*
 * Checks ReadMediaFacts against ffprobe on files that ffmpeg makes on the spot. It also checks
 * that no facts come back for plain text, a box file with no movie box, a missing path, a named
 * pipe and a folder. Output runs a shell command and trims its trailing line breaks. Probe builds
 * one ffprobe query for either a container entry or one stream's entry, and prints the bare value.
 * The first test skips when either tool is missing and uses the mpeg4 encoder when libx264 is
 * absent, so the AVC checks run only where an avc1 track was made.
 */
#include "mp4/media_facts.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "mp4/test_support.h"
#include "platform/command_output_for_tests.h"

namespace vidoria::mp4 {
namespace {

using test_support::TempFolder;

// What the command prints, without its final line break.
std::string Output(const std::string& command) {
  // Both \n and \r are stripped, so output with CRLF endings still compares equal to a bare value.
  std::string out = CommandOutput(command);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// One value as ffprobe reads it from the file.
std::string Probe(const std::string& path, const std::string& stream, const std::string& entry) {
  // An empty stream asks for the container entry: "duration" gives "-show_entries
  // format=duration". Otherwise "v:0" and "width" give "-select_streams v:0 -show_entries
  // stream=width". nw=1:nk=1 prints only the value, with no section wrapper or key.
  const std::string select = stream.empty()
                                 ? "-show_entries format=" + entry
                                 : "-select_streams " + stream + " -show_entries stream=" + entry;
  return Output("ffprobe -v error " + select + " -of default=nw=1:nk=1 '" + path + "'");
}

// Real files from ffmpeg, each checked against what ffprobe reads from the same file.
TEST(MediaFactsTest, ReadsWhatFfprobeReads) {
  // The echo runs only when both version commands succeed, so any other output, empty included,
  // means a tool is missing.
  if (Output("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1 && echo yes") !=
      "yes") {
    GTEST_SKIP() << "ffmpeg and ffprobe are not on PATH";
  }
  // The spaces around the name make only the libx264 entry itself count, not a longer encoder name
  // that contains it.
  const bool x264 = Output("ffmpeg -hide_banner -encoders").find(" libx264 ") != std::string::npos;
  TempFolder folder;
  // One file to make: its name in the temp folder, the ffmpeg options that follow the two inputs,
  // and whether an audio track is kept (the silent case passes -an).
  struct Case {
    const char* name;
    std::string arguments;  // after the inputs
    bool sound;
  } cases[] = {
      {"main.mp4",
       x264 ? "-c:v libx264 -pix_fmt yuv420p -profile:v main -preset veryfast -c:a aac -ac 2 -ar "
              "44100"
            : "-c:v mpeg4 -c:a aac -ac 2 -ar 44100",
       true},
      {"high.mp4",
       x264 ? "-c:v libx264 -pix_fmt yuv420p -profile:v high -preset veryfast -c:a aac -ac 6 -ar "
              "48000 -movflags +faststart"
            : "-c:v mpeg4 -c:a aac -ac 6 -ar 48000 -movflags +faststart",
       true},
      {"silent.mp4", "-c:v mpeg4 -an", false},
  };
  for (const Case& c : cases) {
    const std::string path = folder / c.name;
    // Both inputs are 3.5 s lavfi sources: a 352x288 test pattern at 25 fps and a sine tone. 2>&1
    // folds ffmpeg's errors into the output and echo $? appends the exit code, so success reads
    // exactly "0" and a failure shows its error text.
    const std::string made = Output(
        "ffmpeg -v error -y -f lavfi -i testsrc=duration=3.5:size=352x288:rate=25 -f lavfi"
        " -i sine=duration=3.5 " +
        c.arguments + " '" + path + "' 2>&1; echo $?");
    ASSERT_EQ(made, "0") << made;
    const auto facts = ReadMediaFacts(path);
    ASSERT_TRUE(facts) << c.name << ": " << facts.Reason();
    const double probed = std::atof(Probe(path, "", "duration").c_str());
    // Compared in seconds within 0.05 s, since the reader gives milliseconds and ffprobe a
    // decimal. For example, 3500 ms and "3.500000" agree.
    EXPECT_NEAR(facts->durationMs / 1000.0, probed, 0.05) << c.name;
    EXPECT_EQ(std::to_string(facts->fileSize), Probe(path, "", "size")) << c.name;
    EXPECT_EQ(std::to_string(facts->width), Probe(path, "v:0", "width")) << c.name;
    EXPECT_EQ(std::to_string(facts->height), Probe(path, "v:0", "height")) << c.name;
    // FourCCName gives the codec code as its four-letter text, which is what ffprobe prints as
    // codec_tag_string.
    EXPECT_EQ(FourCCName(facts->videoCodec), Probe(path, "v:0", "codec_tag_string")) << c.name;
    if (FourCCName(facts->videoCodec) == "avc1") {
      const std::string profile = Probe(path, "v:0", "profile");
      // ffprobe names the profile; the expected number is 100 for "High", 77 for "Main" and 66 for
      // any other name.
      EXPECT_EQ(facts->avcProfile, profile == "High" ? 100 : profile == "Main" ? 77 : 66) << c.name;
      EXPECT_EQ(std::to_string(facts->avcLevel), Probe(path, "v:0", "level")) << c.name;
    }
    if (c.sound) {
      EXPECT_EQ(std::to_string(facts->channels), Probe(path, "a:0", "channels")) << c.name;
      EXPECT_EQ(std::to_string(facts->sampleRate), Probe(path, "a:0", "sample_rate")) << c.name;
      EXPECT_EQ(FourCCName(facts->audioCodec), "mp4a") << c.name;
    } else {
      // With -an there is no audio track, so audioCodec must stay 0.
      EXPECT_EQ(facts->audioCodec, 0u) << c.name;
    }
  }
}

// Each path here must give an empty result: text with no boxes, a file with ftyp and mdat but no
// moov, a missing path, a fifo and a folder.
TEST(MediaFactsTest, WhatIsNoMp4HasNoFacts) {
  TempFolder folder;
  const std::string text = folder / "notes.mp4";
  test_support::WriteFile(text, "just some text, no boxes at all");
  EXPECT_FALSE(ReadMediaFacts(text));
  const std::string noMovie = folder / "nomoov.mp4";
  test_support::WriteFile(noMovie, test_support::MakeFtyp() + test_support::MakeBox("mdat", "xx"));
  EXPECT_FALSE(ReadMediaFacts(noMovie));
  EXPECT_FALSE(ReadMediaFacts(folder / "missing.mp4"));
  // Neither is a folder or a named pipe, which must not stall the reader waiting for a writer.
  const std::string pipe = folder / "pipe.mp4";
  // The fifo has no writer, so a blocking open or read would hang this test; finishing at all
  // shows the reader does not wait on it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_FALSE(ReadMediaFacts(pipe));
  // The temp folder's own path, passed as if it were a file.
  EXPECT_FALSE(ReadMediaFacts(folder.Path().string()));
}

}  // namespace
}  // namespace vidoria::mp4
