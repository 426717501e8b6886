/*
 * Checks TCaptureRecorder against an in-memory TCaptureFile: the recorder turns each delivered
 * packet or link error count into a TRecordedPacket and hands it to the file, and the tests read
 * back what the file kept. An echo code from 0x00 to 0x06 in the first byte is recorded as
 * outbound, with the type byte it stands for, and anything else is recorded as inbound and
 * unchanged. The first failed write or flush ends the recording for good. Stop, or destroying a
 * recorder that is still recording, makes the last flush.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bustools/capture_recorder.h"

using namespace probar;

namespace {

// One call to FakeFile::Write as the recorder made it, with the bytes copied out of the packet.
struct Written {
  uint64_t timestampUs;
  bool outbound;
  std::vector<uint8_t> bytes;
  bool closedByEot;
};

// A file that keeps what it is given; it fails from write number `failAt` on (counted from 1),
// or on the next flush when `failFlush` is set.
struct FakeFile : TCaptureFile {
  // The log and the flush count live in the fixture, not in the file, so they can still be read
  // after the recorder has destroyed the file it owns.
  std::vector<Written>& written;
  int& flushes;
  int failAt = 0;
  bool failFlush = false;
  uint64_t stored = 0;

  FakeFile(std::vector<Written>& w, int& f) : written(w), flushes(f) {}
  bool Write(const TRecordedPacket& p) override {
    // With failAt 3 the first two writes succeed; the third finds two entries, 2 + 1 >= 3, so it
    // fails and appends nothing.
    if (failAt != 0 && static_cast<int>(written.size()) + 1 >= failAt) return false;
    written.push_back({p.timestampUs, p.outbound, {p.bytes.begin(), p.bytes.end()}, p.closedByEot});
    return true;
  }
  bool Flush() override {
    ++flushes;
    if (failFlush) return false;
    // StoredCount reports only what was there at the last good flush, so later writes don't count
    // until the next flush.
    stored = written.size();
    return true;
  }
  std::string ErrorText() const override { return "disk full"; }
  uint64_t StoredCount() const override { return stored; }
};

struct RecorderTest : ::testing::Test {
  std::vector<Written> written;
  int flushes = 0;
  // Borrowed from the recorder, which owns the file; it is valid only until recorder is reset.
  FakeFile* file = nullptr;
  std::unique_ptr<TCaptureRecorder> recorder;

  RecorderTest() {
    auto f = std::make_unique<FakeFile>(written, flushes);
    file = f.get();
    recorder = std::make_unique<TCaptureRecorder>(std::move(f));
  }
};

}  // namespace

TEST_F(RecorderTest, EchoesAreOutboundWithTheTypeByteSentEverythingElseInbound) {
  struct Case {
    std::vector<uint8_t> delivered;
    bool outbound;
    std::vector<uint8_t> recorded;
  };
  const std::vector<Case> cases = {
      {{0x00, 0x11, 0x00, 0x52}, true, {0x43, 0x11, 0x00, 0x52}},
      {{0x01, 0x01, 0x00, 0x52}, true, {0x53, 0x01, 0x00, 0x52}},
      {{0x02, 0x01, 0x00, 0x01, 0x10, 0x46}, true, {0x56, 0x01, 0x00, 0x01, 0x10, 0x46}},
      {{0x03, 0xC0, 0x00, 0x95}, true, {0x55, 0xC0, 0x00, 0x95}},
      {{0x04, 0x01, 0x02, 0xA6}, true, {0xA5, 0x01, 0x02, 0xA6}},
      {{0x05, 0x01, 0x02, 0x59}, true, {0x5A, 0x01, 0x02, 0x59}},
      {{0x06}, true, {0xCC}},
      {{0x07, 0x01, 0x02, 0x04}, false, {0x07, 0x01, 0x02, 0x04}},
      {{0x56, 0x01, 0x00, 0x01, 0x10, 0x46}, false, {0x56, 0x01, 0x00, 0x01, 0x10, 0x46}},
      {{0xFF, 0x10, 0x83, 0x6C}, false, {0xFF, 0x10, 0x83, 0x6C}},
      {{}, false, {}},
  };
  // Incremented before each call, so case i is stamped with this base plus 1 + i, as checked
  // below.
  uint64_t time = 1700000000000000;
  for (const Case& c : cases) {
    // A copy, so the check below can tell whether Packet changed the caller's buffer.
    std::vector<uint8_t> delivered = c.delivered;
    ASSERT_TRUE(recorder->Packet(delivered.data(), static_cast<int>(delivered.size()), ++time));
    EXPECT_EQ(delivered, c.delivered) << "the packet handed in is left as it came";
  }
  ASSERT_EQ(written.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(written[i].outbound, cases[i].outbound) << "case " << i;
    EXPECT_EQ(written[i].bytes, cases[i].recorded) << "case " << i;
    EXPECT_FALSE(written[i].closedByEot) << "case " << i;
    EXPECT_EQ(written[i].timestampUs, 1700000000000001u + i) << "case " << i;
  }
  EXPECT_EQ(recorder->Count(), cases.size());
}

TEST_F(RecorderTest, LinkErrorCountsAreRecordedAsTheyCame) {
  // An overrun count of 2 is no echo code.
  const uint8_t counts[] = {0x02, 0x00, 0x05};
  ASSERT_TRUE(recorder->LinkErrors(counts, 3, 42));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_TRUE(written[0].closedByEot);
  EXPECT_FALSE(written[0].outbound);
  EXPECT_EQ(written[0].bytes, (std::vector<uint8_t>{0x02, 0x00, 0x05}));
  EXPECT_EQ(written[0].timestampUs, 42u);
}

TEST_F(RecorderTest, TheFirstFailureEndsTheRecording) {
  // Writes 1 and 2 succeed with a flush between them, and write 3 fails. StoredCount stays at the
  // 1 entry flushed, while Count reports the 2 entries written.
  file->failAt = 3;
  const uint8_t packet[] = {0x56, 0x01, 0x00, 0x57};
  EXPECT_TRUE(recorder->Packet(packet, 4, 1));
  EXPECT_TRUE(recorder->Flush());
  EXPECT_TRUE(recorder->Packet(packet, 4, 2));
  EXPECT_FALSE(recorder->Packet(packet, 4, 3));
  EXPECT_TRUE(recorder->Failed());
  EXPECT_FALSE(recorder->Recording());
  EXPECT_EQ(recorder->ErrorText(), "disk full");
  EXPECT_EQ(recorder->StoredCount(), 1u) << "what the file held at its last flush";

  // The file would accept writes again, so written staying at 2 shows that the recorder itself
  // refuses everything after a failure.
  file->failAt = 0;  // the file would take more: nothing reaches it any longer
  EXPECT_FALSE(recorder->Packet(packet, 4, 4));
  EXPECT_FALSE(recorder->LinkErrors(packet, 3, 5));
  EXPECT_FALSE(recorder->Flush());
  EXPECT_EQ(written.size(), 2u);
  EXPECT_EQ(recorder->Count(), 2u);
  EXPECT_FALSE(recorder->Stop());
}

TEST_F(RecorderTest, StopFlushesAndTakesNothingMore) {
  const uint8_t packet[] = {0x56, 0x01, 0x00, 0x57};
  recorder->Packet(packet, 4, 1);
  EXPECT_TRUE(recorder->Recording());
  EXPECT_TRUE(recorder->Stop());
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(recorder->StoredCount(), 1u);
  EXPECT_FALSE(recorder->Recording());
  EXPECT_FALSE(recorder->Failed());
  EXPECT_FALSE(recorder->Packet(packet, 4, 2));
  // Destroying the recorder after Stop must not flush again: the count stays at the single flush
  // Stop made.
  recorder.reset();
  EXPECT_EQ(flushes, 1) << "a stopped recording has no file left to flush";
}

TEST_F(RecorderTest, AFailingLastFlushIsReportedByStop) {
  const uint8_t packet[] = {0x56, 0x01, 0x00, 0x57};
  recorder->Packet(packet, 4, 1);
  file->failFlush = true;
  EXPECT_FALSE(recorder->Stop());
  EXPECT_EQ(recorder->ErrorText(), "disk full");
}

TEST_F(RecorderTest, ClosingWithoutStopFlushes) {
  const uint8_t packet[] = {0x56, 0x01, 0x00, 0x57};
  recorder->Packet(packet, 4, 1);
  recorder.reset();
  EXPECT_EQ(flushes, 1);
}
