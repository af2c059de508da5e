/*
 * Tests RunningChecksum as a fingerprint of a byte stream. One helper makes repeatable sample
 * bytes, the other feeds them in chosen slices and returns the value. The first test fixes that
 * slicing and early reads change nothing, the second that typical damage to a file does change the
 * value.
 */
#include <gtest/gtest.h>

#include "pdf/detail/RunningChecksum.h"

#include <QByteArray>

#include <functional>

using kestrin::pdfdetail::RunningChecksum;

namespace {

// What the slices leave over goes in as a last piece, so an empty list means one single add. The
// slices together must not exceed the size, or the last length would be negative.
uint64_t checksumInSlices(const QByteArray& bytes, const std::vector<qsizetype>& slices) {
    RunningChecksum sum;
    qsizetype at = 0;
    for (qsizetype slice : slices) {
        sum.add(bytes.constData() + at, std::size_t(slice));
        at += slice;
    }
    sum.add(bytes.constData() + at, std::size_t(bytes.size() - at));
    return sum.value();
}

QByteArray sample(qsizetype size) {
    QByteArray bytes(size, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        c = char(state >> 24);
    }
    return bytes;
}

} // namespace

// A file is compared with what the writer gave it in slices of every size, so the slicing must
// not matter, and neither may the point at which the value is asked for.
TEST(RunningChecksum, HowTheBytesAreSlicedDoesNotMatter) {
    const QByteArray bytes = sample(1000);
    const uint64_t whole = checksumInSlices(bytes, {});
    // The sizes lie on and around the 32-byte block: 31 and 33 leave a partial block to carry
    // over, {1000} ends with an empty add, and {0, 0, 500} starts with two.
    const std::vector<std::vector<qsizetype>> splits = {
        {1}, {7}, {31}, {32}, {33}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {5, 64, 3, 200}, {999}, {1000}, {0, 0, 500},
    };
    for (const std::vector<qsizetype>& split : splits) {
        EXPECT_EQ(checksumInSlices(bytes, split), whole) << split.size() << " slices, first " << split.front();
    }
    // 100 bytes are three blocks and 4 bytes, so the value is asked for in mid-block and must not
    // disturb what follows.
    RunningChecksum asked;
    asked.add(bytes.constData(), 100);
    (void)asked.value();
    asked.add(bytes.constData() + 100, 900);
    EXPECT_EQ(asked.value(), whole);
}

// What a bad write or read would do to a file: every one changes the value.
TEST(RunningChecksum, TellsTheFaultsOfAWrittenFile) {
    // The 13 extra bytes leave a partial last block; the row that fills it up adds 32 - 13 = 19
    // zeros.
    const QByteArray bytes = sample(4096 + 13);
    const uint64_t original = checksumInSlices(bytes, {});
    struct Fault {
        const char* name;
        std::function<QByteArray(QByteArray)> apply;
    };
    // The words at 256 and 1024 both start a 32-byte block, so they hold the same position within
    // it. Adding up each position without regard to order would miss their exchange.
    const Fault faults[] = {
        {"one bit flipped", [](QByteArray b) { b[2000] = char(b[2000] ^ 1); return b; }},
        {"the last byte changed", [](QByteArray b) { b[b.size() - 1] = char(b[b.size() - 1] + 1); return b; }},
        {"cut short by a byte", [](QByteArray b) { return b.left(b.size() - 1); }},
        {"a zero byte added", [](QByteArray b) { return b + QByteArray(1, '\0'); }},
        {"zeros added up to a whole block", [](QByteArray b) { return b + QByteArray(32 - b.size() % 32, '\0'); }},
        {"two blocks swapped",
         [](QByteArray b) { return b.left(64) + b.mid(96, 32) + b.mid(64, 32) + b.mid(128); }},
        {"two words of one sum swapped",
         [](QByteArray b) { return b.left(256) + b.mid(1024, 8) + b.mid(264, 760) + b.mid(256, 8) + b.mid(1032); }},
        {"two words of one block swapped",
         [](QByteArray b) { return b.left(256) + b.mid(264, 8) + b.mid(256, 8) + b.mid(272); }},
        {"a block of zeros in place of data", [](QByteArray b) { return b.left(512) + QByteArray(512, '\0') + b.mid(1024); }},
    };
    for (const Fault& fault : faults) {
        const QByteArray changed = fault.apply(bytes);
        // Makes sure the fault really altered the sample; otherwise an equal checksum would be
        // right.
        ASSERT_NE(changed, bytes) << fault.name;
        EXPECT_NE(checksumInSlices(changed, {}), original) << fault.name;
    }
}
