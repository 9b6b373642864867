// Damaged stored records must never crash the decoders: each input either
// decodes to records that encode and decode again to the same values, or it
// is refused. A fixed seed and a fixed number of rounds keep every run alike.
#include <gtest/gtest.h>

#include <random>

#include "Core/FocusRecord.h"

using namespace vorodudov;

namespace {

FocusRecord sample(int n) {
    FocusRecord record(QString("ID-%1").arg(n), Instant(700000000.5 + n));
    for (int i = 0; i < 6; ++i) {
        record.credit(i % 2 ? "Safari" : "톨비", record.start + i * 3.25,
                      record.start + i * 3.25 + 3);
    }
    record.sight("Report — Safari", "Safari");
    record.sight("Plan \"Q3\" | Notes", "Notes");
    record.evidence << "line one"
                    << "둘째 줄 %@";
    record.summary = n % 2 ? "요약" : "";
    return record;
}

// Pieces that tend to break number, string and structure handling.
const char* const kTokens[] = {
    "NaN",
    "Infinity",
    "-Infinity",
    "1e999",
    "-1e999",
    "1e308",
    "9223372036854775808",
    "-9223372036854775809",
    "18446744073709551616",
    "0.1",
    "-0",
    "1E+2",
    "null",
    "true",
    "\"\\ud800\"",
    "\"\\u0000\"",
    "\"\xff\xfe\"",
    "[",
    "]",
    "{",
    "}",
    ",",
    ":",
    "\"",
    "\\",
    "[[[[[[[[[[[[[[[[",
    "{\"a\":{\"a\":{\"a\":",
    "\"apps\":",
    "\"flow\":[",
    "\"count\":1.5",
};

void check(const QByteArray& data) {
    if (const auto record = FocusRecord::decode(data)) {
        const auto again = FocusRecord::decode(record->encode());
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *record);
        // Every computed value of a decoded record is safe to ask for.
        (void)record->total();
        (void)record->end();
        (void)record->ranked();
        (void)record->note();
    }
    bool damaged = false;
    const QList<FocusRecord> records = FocusRecord::decodeList(data, &damaged);
    const QList<FocusRecord> again = FocusRecord::decodeList(FocusRecord::encodeList(records));
    EXPECT_EQ(again, records);
}

}  // namespace

TEST(RecordDecodeFuzz, RandomAndMutatedInputNeverCrashes) {
    std::mt19937 random(20240611);
    const auto below = [&](size_t n) { return n == 0 ? size_t(0) : size_t(random() % n); };

    QList<FocusRecord> records;
    for (int i = 0; i < 4; ++i) records << sample(i);
    const QByteArray list = FocusRecord::encodeList(records);
    const QByteArray one = records.first().encode();

    for (int round = 0; round < 4000; ++round) {
        QByteArray data = round % 3 == 0 ? one : list;
        switch (round % 5) {
            case 0:  // flip a few bytes
                for (size_t k = 0, n = 1 + below(8); k < n; ++k)
                    data[qsizetype(below(size_t(data.size())))] = char(random());
                break;
            case 1:  // cut off
                data.truncate(qsizetype(below(size_t(data.size()))));
                break;
            case 2: {  // drop in a troublesome token
                const char* token = kTokens[below(std::size(kTokens))];
                const qsizetype at = qsizetype(below(size_t(data.size())));
                if (random() % 2) {
                    data.insert(at, token);
                } else {
                    data.replace(at, qsizetype(1 + below(6)), token);
                }
                break;
            }
            case 3: {  // repeat or remove a slice
                const qsizetype at = qsizetype(below(size_t(data.size())));
                const qsizetype len = qsizetype(below(size_t(data.size() - at)));
                if (random() % 2) {
                    data.insert(at, data.mid(at, len));
                } else {
                    data.remove(at, len);
                }
                break;
            }
            default: {  // bytes from nowhere, sometimes in brackets
                data.clear();
                for (size_t k = 0, n = below(200); k < n; ++k) data.append(char(random()));
                if (random() % 2) data = "[" + data + "]";
                break;
            }
        }
        check(data);
        if (HasFailure()) {
            ADD_FAILURE() << "round " << round << ": " << data.toBase64().toStdString();
            return;
        }
    }
}

TEST(RecordDecodeFuzz, HostileShapesAreRefusedCleanly) {
    const QByteArray record = sample(1).encode();
    QByteArray deepArray = QByteArray(100000, '[') + QByteArray(100000, ']');
    QByteArray deepObject;
    for (int i = 0; i < 20000; ++i) deepObject += "{\"a\":";
    deepObject += "1" + QByteArray(20000, '}');
    QByteArray hugeString = "[\"" + QByteArray(4 << 20, 'x') + "\"]";
    QByteArray manyBrackets = "[" + QByteArray(100000, '{');
    QByteArray openString = "[" + record + ",\"" + QByteArray(1000, '[');
    for (
        const QByteArray& data :
        {deepArray, deepObject, hugeString, manyBrackets, openString, QByteArray("[\"\\"),
         QByteArray(R"([{"id":"I","start":1e999,"apps":{},"evidence":[],"summary":""}])"),
         QByteArray(R"([{"id":"I","start":NaN,"apps":{},"evidence":[],"summary":""}])"),
         QByteArray(R"([{"id":"I","start":1,"apps":{"A":-1e400},"evidence":[],"summary":""}])"),
         QByteArray(
             R"([{"id":"I","start":1,"apps":{},"evidence":[],"summary":"","titles":[{"title":"T","count":-9223372036854775809}]}])"),
         QByteArray("[" + record + "," + deepArray + "," + record + "]")}) {
        check(data);
        EXPECT_FALSE(FocusRecord::decode(data));
    }
    bool damaged = false;
    EXPECT_EQ(FocusRecord::decodeList("[" + record + "," + deepArray + "," + record + "]", &damaged)
                  .size(),
              2);
    EXPECT_TRUE(damaged);
}
