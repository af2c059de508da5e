#include "FuzzEntries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <ostream>
#include <string>

namespace kestrin::FuzzEntries {
// Names the target in test output instead of its bytes.
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }
} // namespace kestrin::FuzzEntries

namespace {

using kestrin::FuzzEntries::Target;

// Every seed and every input a fuzzer once crashed on goes through its entry again,
// without the fuzzer: it must neither crash nor break a property.
class FuzzRegressionTest : public ::testing::TestWithParam<Target> {};

void replay(const Target& target, const QDir& dir, const QStringList& names) {
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        const QString findings =
            target.run({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
        EXPECT_TRUE(findings.isEmpty()) << file.fileName().toStdString() << ": " << findings.toStdString();
    }
}

void replayFolder(const Target& target, const QString& folder) {
    const QDir dir(QStringLiteral(KESTRIN_FUZZ_DIR "/") + folder + QLatin1Char('/') + QLatin1String(target.name));
    replay(target, dir, dir.entryList(QDir::Files | QDir::Hidden, QDir::Name));
}

// Large shared test files seed a target from where they live: seeds/TARGET.shared lists
// name patterns inside the shared test data folder.
void replayShared(const Target& target) {
    QFile list(QStringLiteral(KESTRIN_FUZZ_DIR "/seeds/") + QLatin1String(target.name) + QStringLiteral(".shared"));
    if (!list.open(QIODevice::ReadOnly)) {
        return;
    }
    const QDir dir(QStringLiteral(KESTRIN_TESTDATA_DIR));
    const QStringList patterns = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList names = dir.entryList(patterns, QDir::Files, QDir::Name);
    EXPECT_FALSE(names.isEmpty()) << "no shared test files match " << patterns.join(u' ').toStdString();
    replay(target, dir, names);
}

TEST_P(FuzzRegressionTest, seedsAndRegressionsRunClean) {
    const Target& target = GetParam();
    // A target without seeds would make this test pass on nothing.
    ASSERT_FALSE(QDir(QStringLiteral(KESTRIN_FUZZ_DIR "/seeds/") + QLatin1String(target.name))
                     .entryList(QDir::Files)
                     .isEmpty())
        << target.name;
    replayFolder(target, QStringLiteral("seeds"));
    replayShared(target);
    replayFolder(target, QStringLiteral("regressions"));
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressionTest, ::testing::ValuesIn(kestrin::FuzzEntries::targets().begin(),
                                                                          kestrin::FuzzEntries::targets().end()),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

} // namespace
