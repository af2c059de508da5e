/*
 * Builds the real widgets and the blank document, then checks them through child widgets, stored
 * settings and rendered pixels. The settings tests share a fixture that gives each test its own
 * ini file and a name source that counts its calls, so no stored author passes from one test to
 * the next. Child widgets are looked up by type, or for the author field by object name, so
 * renaming that object breaks the lookup.
 */
#include <gtest/gtest.h>

#include "pdf/PdfAnnotation.h"
#include "pdf/PdfPage.h"
#include "workspace/AboutView.h"
#include "workspace/AccountFullName.h"
#include "workspace/BlankPDF.h"
#include "workspace/BrandMark.h"
#include "workspace/SettingsStore.h"
#include "workspace/SettingsView.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrin;

namespace {

class SettingsViewTest : public ::testing::Test {
  protected:
    // Must stay above settings: members are built in this order and destroyed in reverse, so the
    // directory outlives the store using it.
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("Kestrin.ini")};
    int fullNameReads = 0;
    FullNameSource fullName = [this] {
        ++fullNameReads;
        return QStringLiteral("Jane Doe");
    };
};

// findChildren searches all levels, so labels in nested containers are found too.
QStringList labelTexts(const QWidget& view) {
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    return texts;
}

} // namespace

TEST_F(SettingsViewTest, EmptyAuthorShowsTheFullNameAndStoresNothing) {
    SettingsView view(settings, fullName);
    view.show();
    auto* author = view.findChild<QLineEdit*>("author");
    ASSERT_TRUE(author);
    // The full name is only a placeholder: the text stays empty and the setting absent, which
    // differs from a stored empty string.
    EXPECT_EQ(author->text(), "");
    EXPECT_EQ(author->placeholderText(), "Jane Doe");
    EXPECT_EQ(fullNameReads, 1);
    EXPECT_EQ(settings.value(Settings::authorName), std::nullopt);
    EXPECT_EQ(view.width(), 440);
    EXPECT_TRUE(labelTexts(view).contains(
        "Shown on new markups in Kestrin. Leave this blank to use the name on this computer."));
    EXPECT_TRUE(labelTexts(view).contains("Author"));

    // The name is read again for every view built.
    SettingsView again(settings, fullName);
    EXPECT_EQ(fullNameReads, 2);
}

TEST_F(SettingsViewTest, EveryEditWritesTheAuthor) {
    settings.setValue(Settings::authorName, "Jo");
    SettingsView view(settings, fullName);
    view.show();
    auto* author = view.findChild<QLineEdit*>("author");
    ASSERT_TRUE(author);
    EXPECT_EQ(author->text(), "Jo");
    author->setFocus();
    // Puts the cursor after "Jo" with nothing selected, so the typed letter appends instead of
    // replacing the text.
    author->end(false);

    QTest::keyClick(author, Qt::Key_E);
    EXPECT_EQ(settings.value(Settings::authorName), "Joe");
    QTest::keyClicks(author, " Q");
    EXPECT_EQ(settings.value(Settings::authorName), "Joe Q");
    author->selectAll();
    QTest::keyClick(author, Qt::Key_Backspace);
    // An emptied field stores the empty name, so a blank author stays blank.
    EXPECT_EQ(settings.value(Settings::authorName), "");
}

// The name ends at the first comma and is trimmed after the cut, so "  Jane Doe \t,x" gives "Jane
// Doe" and a leading comma gives an empty name.
TEST(AccountFullName, IsTheFirstGecosFieldTrimmed) {
    const std::pair<const char*, const char*> cases[] = {
        {"Jane Doe,Room 4,555-0101,,", "Jane Doe"},
        {"  Jane Doe \t,x", "Jane Doe"},
        {"Jane Doe", "Jane Doe"},
        {",Room 4", ""},
        {"", ""},
        {"Zoë Ångström", "Zoë Ångström"},
    };
    for (const auto& [gecos, expected] : cases) {
        EXPECT_EQ(fullNameFromGecos(gecos), QString::fromUtf8(expected)) << gecos;
    }
}

TEST(AboutView, VersionLineFallsBackForEachMissingPart) {
    EXPECT_EQ(AboutView::versionLine("2.3.4", "17"), "Version 2.3.4 (17)");
    EXPECT_EQ(AboutView::versionLine("", ""), "Version 0.1.0 (1)");
    EXPECT_EQ(AboutView::versionLine("2.0", ""), "Version 2.0 (1)");
    EXPECT_EQ(AboutView::versionLine("", "9"), "Version 0.1.0 (9)");
    // Without arguments the values depend on the running program, so only the fixed prefix is
    // checked.
    EXPECT_TRUE(AboutView::versionLine().startsWith("Version "));
}

TEST(AboutView, ShowsMarkNameVersionAndPurpose) {
    AboutView view;
    view.show();
    EXPECT_EQ(view.size(), QSize(360, 260));
    const QStringList texts = labelTexts(view);
    EXPECT_TRUE(texts.contains("Kestrin"));
    EXPECT_TRUE(texts.contains(AboutView::versionLine()));
    EXPECT_TRUE(texts.contains("PDF markup and measurement for construction."));
    const auto* mark = view.findChild<BrandMark*>();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->size(), QSize(96, 96));
    EXPECT_EQ(mark->accessibleName(), "Kestrin");
}

TEST(BrandMark, DrawsTheMarkToFitItsSquare) {
    BrandMark mark(64);
    const QImage image = mark.grab().toImage();
    // The grabbed image is in device pixels: at a ratio of 2 it is 128 by 128.
    ASSERT_EQ(image.size(), QSize(64, 64) * image.devicePixelRatio());
    // The rust ground fills the middle of the left edge; the white bird sits above the centre.
    const QColor ground = image.pixelColor(image.width() / 16 + 2, image.height() / 2);
    // At ratio 1 the sample is pixel (6, 32). Bounds rather than an exact colour leave the shade
    // free to change.
    EXPECT_GT(ground.red(), 150);
    EXPECT_LT(ground.blue(), 80);
    const QColor bird = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_EQ(bird, QColor(Qt::white));
    EXPECT_FALSE(BrandMark::icon().pixmap(32).isNull());
}

TEST(BlankPDF, MakesOneEmptyLetterPage) {
    const std::optional<PdfDocument> document = BlankPDF::makeLetter();
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 1);
    const std::optional<PdfPage> page = document->page(0);
    ASSERT_TRUE(page);
    // US Letter, 8.5 by 11 inches at 72 points per inch.
    EXPECT_EQ(page->mediaBox(), QRectF(0, 0, 612, 792));
    EXPECT_TRUE(page->annotations().empty());
}
