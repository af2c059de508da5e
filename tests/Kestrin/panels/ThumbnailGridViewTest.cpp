#include "panels/ThumbnailGridView.h"

#include "editing/MarkupCommand.h"
#include "panels/ThumbnailPanel.h"
#include "session/SessionTestSupport.h"
#include "thumbnails/PageThumbnailStore.h"
#include "widgets/SystemColors.h"
#include "workspace/WorkspaceFixture.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace kestrin {
namespace {

using testing::sessionOf;

// Pages with the given page-dictionary entries (media box, rotation), and the catalogue's
// extra entries (page labels).
QByteArray pagesOf(const std::vector<QByteArray>& pages, const QByteArray& catalogueExtra = {}) {
    QByteArray kids;
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R " + catalogueExtra + " >>", {}};
    for (std::size_t p = 0; p < pages.size(); ++p) {
        kids += QByteArray::number(qulonglong(3 + p)) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R " + pages[p] + " >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qulonglong(pages.size())) + " >>";
    return pdftest::buildPdf(objects);
}

QByteArray letterPages(int count) {
    return pagesOf(std::vector<QByteArray>(std::size_t(count), "/MediaBox [0 0 612 792]"));
}

// A grid shown in a window of the panel's size, as the panel shows it.
struct ShownGrid {
    std::unique_ptr<DocumentSession> session;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ThumbnailGridView* grid = nullptr;
    std::shared_ptr<std::atomic<int>> renderCount = std::make_shared<std::atomic<int>>(0);

    explicit ShownGrid(const QByteArray& pdf, QSize size = {248, 600}) : session(sessionOf(pdf)) {
        session->pageThumbnailStore().setRenderer(
            [count = renderCount](const PdfDocument& document, int page, QSize pixels,
                                  const ThumbnailContent& content, ThumbnailStop& stop) {
                ++*count;
                return PageThumbnailStore::renderPage(document, page, pixels, content, stop);
            });
        grid = new ThumbnailGridView(session.get());
        session->setThumbnailGrid(grid);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        window->resize(size);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        grid->applyPanelState(72, size.width(), session->currentPageIndex(), session->pdfDocument().pageCount());
    }
    ~ShownGrid() {
        // The session owns the grid: it goes first, as the panel would hand it back.
        if (grid) {
            grid->setParent(nullptr);
        }
        window.reset();
    }
    bool settled() {
        return QTest::qWaitFor([&] { return session->pageThumbnailStore().rendersUnderWay() == 0; }, 20000);
    }
    int renders() const { return renderCount->load(); }
    int scroll() const { return grid->verticalScrollBar()->value(); }
};

TEST(ThumbnailGridViewTest, ColumnsAndWidthFollowThePanelByTheirThreshold) {
    auto session = sessionOf(letterPages(3));
    ThumbnailGridView grid(session.get());
    struct Step {
        double width;
        double panel;
        double thumbWidth; // what the grid then lays out
        int columns;
    };
    const Step steps[] = {
        {72, 248, 72, 3},   {48, 248, 48, 4},     {200, 248, 200, 1}, {72, 100, 72, 1},   {150, 100, 150, 1},
        {30, 248, 48, 4},   {60.0, 248, 60, 3},   {60.4, 248, 60, 3}, {60.6, 248, 60.6, 3},
        {72.0, 248, 72, 3}, {72.1, 248, 72.1, 2},
    };
    for (const Step& s : steps) {
        grid.applyPanelState(s.width, s.panel, 0, 3);
        EXPECT_DOUBLE_EQ(grid.thumbWidth(), s.thumbWidth) << s.width << " in " << s.panel;
        EXPECT_EQ(grid.columns(), s.columns) << s.width << " in " << s.panel;
    }
}

TEST(ThumbnailGridViewTest, ThumbnailsTakeTheShapeOfThePageAsShown) {
    auto session = sessionOf(pagesOf({"/MediaBox [0 0 612 792]", "/MediaBox [0 0 792 612]",
                                      "/MediaBox [0 0 612 792] /Rotate 90", "/MediaBox [0 0 1 500]",
                                      "/MediaBox [0 0 612 792] /CropBox [0 0 306 792]"}));
    ThumbnailGridView grid(session.get());
    const QSizeF expected[] = {{72, 72 * 792.0 / 612}, {72, 72 * 612.0 / 792}, {72, 72 * 612.0 / 792},
                               {72, 72 * 1.294}, {72, 72 * 792.0 / 306}};
    for (int page = 0; page < 5; ++page) {
        EXPECT_NEAR(grid.imageSize(page).width(), expected[page].width(), 1e-9) << page;
        EXPECT_NEAR(grid.imageSize(page).height(), expected[page].height(), 1e-9) << page;
    }
    EXPECT_NEAR(grid.imageSize(0).height(), 93.18, 0.01);
    EXPECT_NEAR(grid.imageSize(1).height(), 55.64, 0.01);
    // A page the document lacks.
    EXPECT_NEAR(grid.imageSize(9).height(), 72 * 1.294, 1e-9);
}

TEST(ThumbnailGridViewTest, LabelsAreThePagesOwnTrimmedElseTheirNumber) {
    auto session = sessionOf(pagesOf(std::vector<QByteArray>(5, "/MediaBox [0 0 612 792]"),
                                     "/PageLabels << /Nums [0 << /P ( A-101\n) >> 1 << /S /r >> 4 << /P (  ) >>] >>"));
    ThumbnailGridView grid(session.get());
    EXPECT_EQ(grid.pageLabel(0), QStringLiteral("A-101"));
    EXPECT_EQ(grid.pageLabel(1), QStringLiteral("i"));
    EXPECT_EQ(grid.pageLabel(3), QStringLiteral("iii"));
    EXPECT_EQ(grid.pageLabel(4), QStringLiteral("Page 5"));
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 0)).toString(), QStringLiteral("A-101"));

    auto plain = sessionOf(letterPages(2));
    ThumbnailGridView unlabelled(plain.get());
    EXPECT_EQ(unlabelled.pageLabel(1), QStringLiteral("Page 2"));
    EXPECT_EQ(unlabelled.pageLabel(7), QStringLiteral("Page 8"));
}

TEST(ThumbnailGridViewTest, OnlyThePaintedItemsAskForPictures) {
    ShownGrid shown(letterPages(300));
    ASSERT_TRUE(shown.settled());
    // About five rows of three fit in 600 pixels; far from the 300 pages.
    EXPECT_GT(shown.renders(), 0);
    EXPECT_LE(shown.renders(), 24);
    const QRect frame = shown.grid->frameRect(0);
    ASSERT_FALSE(frame.isEmpty());
    // 8 pixels from the grid's edges.
    EXPECT_EQ(shown.grid->viewport()->mapTo(shown.grid, frame.topLeft()), QPoint(8, 8));
    const QImage painted = shown.grid->viewport()->grab().toImage();
    // The blank page's white shows inside the frame.
    EXPECT_EQ(painted.pixelColor(frame.center()), QColor(Qt::white));
}

bool near(const QColor& shown, const ostrel::RGBA& drawn) {
    const QColor expected = QColor::fromRgbF(float(drawn.r), float(drawn.g), float(drawn.b));
    return std::abs(shown.red() - expected.red()) <= 2 && std::abs(shown.green() - expected.green()) <= 2 &&
           std::abs(shown.blue() - expected.blue()) <= 2;
}

// An edit reloads the page's item; a run of quick edits ends on the last one's picture.
TEST(ThumbnailGridViewTest, AnEditedPageShowsItsFinalPicture) {
    ShownGrid shown(letterPages(3));
    ASSERT_TRUE(shown.settled());
    // What the item shows once the pictures it asked for have come.
    auto colourAtCentre = [&] {
        shown.grid->viewport()->repaint();
        EXPECT_TRUE(shown.settled());
        const QRect frame = shown.grid->frameRect(0);
        return shown.grid->viewport()->grab().toImage().pixelColor(frame.center());
    };
    ASSERT_EQ(colourAtCentre(), QColor(Qt::white));

    ostrel::Markup box = testing::markupOn(ostrel::MarkupKind::rectangle, 0, 1);
    box.geometry = ostrel::MarkupGeometry::Rectangle{{0, 0, 612, 792}};
    box.style.fill = ostrel::RGBA::red;
    box.style.opacity = 1;
    shown.session->perform(ostrel::MarkupCommand::addMarkup(box), QStringLiteral("Add"));
    ASSERT_TRUE(shown.settled());
    EXPECT_TRUE(near(colourAtCentre(), ostrel::RGBA::red)) << colourAtCentre().name().toStdString();

    // A slider drag: every step invalidates the page while earlier renders still run.
    for (int step = 0; step < 12; ++step) {
        ostrel::Markup dragged = box;
        dragged.style.fill = step == 11 ? ostrel::RGBA::blue : ostrel::RGBA{0, 0.5, 0, 1};
        dragged.style.lineWidth = 2 + step;
        shown.session->applyTransient({dragged});
        shown.grid->viewport()->repaint();
    }
    ASSERT_TRUE(shown.settled());
    EXPECT_TRUE(near(colourAtCentre(), ostrel::RGBA::blue)) << colourAtCentre().name().toStdString();
}

// Thin stripes: a picture scaled while painted differs from one copied as it is.
QByteArray stripedPage() {
    QByteArray content = "0 0 0 rg";
    for (int x = 3; x < 612; x += 19) {
        content += " " + QByteArray::number(x) + " 0 6 792 re";
    }
    return pdftest::textPage(content + " f");
}

// The store scales each picture to the item's size in device pixels on its worker; an item
// paints that copy as it is, only at that size, and asks again when its size changes.
TEST(ThumbnailGridViewTest, ItemsPaintTheStoresCopyAtTheirSizeAsItIs) {
    ShownGrid shown(stripedPage());
    ASSERT_TRUE(shown.settled());
    const double ratio = shown.grid->viewport()->devicePixelRatioF();
    PageThumbnailStore& store = shown.session->pageThumbnailStore();
    auto paintedMatches = [&](const QImage& picture) {
        const QImage painted = shown.grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect frame = shown.grid->frameRect(0);
        int differing = 0;
        // Inside the border and clear of the rounded corners.
        for (int y = 4; y < frame.height() - 4; ++y) {
            for (int x = 4; x < frame.width() - 4; ++x) {
                differing += painted.pixel(frame.left() + x, frame.top() + y) != (picture.pixel(x, y) | 0xff000000u);
            }
        }
        return differing == 0;
    };
    std::optional<QImage> picture = shown.grid->picture(0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), PageThumbnailStore::shownSize(shown.grid->imageSize(0), ratio));
    if (ratio == 1) {
        EXPECT_EQ(picture->size(), QSize(72, 93));
        EXPECT_TRUE(paintedMatches(*picture));
    }
    const int renders = shown.renders();

    // A wider thumbnail is another picture: asked for and painted at its own size.
    shown.grid->applyPanelState(100, 248, 0, 1);
    shown.grid->viewport()->repaint();
    ASSERT_TRUE(shown.settled());
    EXPECT_EQ(shown.renders(), renders + 1);
    picture = shown.grid->picture(0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), PageThumbnailStore::shownSize(shown.grid->imageSize(0), ratio));
    if (ratio == 1) {
        EXPECT_TRUE(paintedMatches(*picture));
    }

    // A copy made for another display is not painted as it is: the render is scaled instead.
    store.invalidate(0);
    store.setDisplayRatio(ratio * 3);
    bool answered = false;
    store.image(0, shown.grid->imageSize(0), [&](const std::optional<QImage>&) { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
    picture = shown.grid->picture(0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), PageThumbnailStore::renderSize(shown.grid->imageSize(0)));
    EXPECT_EQ(shown.grid->viewport()->grab().toImage().pixelColor(shown.grid->frameRect(0).center()).alpha(), 255);
}

// Frames are copied from kept images on whole pixels: they look as the frame drawn with
// paths does, selected and not.
TEST(ThumbnailGridViewTest, FramesLookAsDrawnWithPaths) {
    ShownGrid shown(letterPages(2));
    ASSERT_TRUE(shown.settled());
    shown.grid->viewport()->repaint();
    const QImage painted = shown.grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (painted.devicePixelRatio() != 1) {
        GTEST_SKIP() << "drawn for a display of ratio 1";
    }
    for (int page = 0; page < 2; ++page) {
        const bool selected = page == shown.grid->currentPage();
        const QRectF frame(shown.grid->frameRect(page).topLeft(), shown.grid->imageSize(page));
        const QRect area = frame.toAlignedRect().adjusted(-2, -2, 2, 2);
        QImage expected(area.size(), QImage::Format_RGB32);
        expected.fill(systemColor(SystemColor::controlBackground));
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-area.topLeft());
            QPainterPath rounded;
            rounded.addRoundedRect(frame, 4, 4);
            painter.fillPath(rounded, Qt::white); // the blank page
            const double border = selected ? 2 : 1;
            QPen pen(systemColor(selected ? SystemColor::controlAccent : SystemColor::separator), border);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            const double half = border / 2;
            painter.drawRoundedRect(frame.adjusted(half, half, -half, -half), 4 - half, 4 - half);
        }
        int worst = 0;
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const QColor want = expected.pixelColor(x, y);
                const QColor got = painted.pixelColor(area.left() + x, area.top() + y);
                worst = std::max({worst, std::abs(want.red() - got.red()), std::abs(want.green() - got.green()),
                                  std::abs(want.blue() - got.blue())});
            }
        }
        EXPECT_LE(worst, 3) << "page " << page;
    }
}

// The scroller floating over the items shows a knob and nothing else: no track, no arrows.
TEST(ThumbnailGridViewTest, TheFloatingScrollerShowsOnlyItsKnob) {
    ShownGrid shown(letterPages(60));
    auto* scroller = shown.grid->findChild<QScrollBar*>(QStringLiteral("thumbnailScroller"));
    ASSERT_TRUE(scroller);
    ASSERT_TRUE(scroller->isVisible());
    // The rows of the knob: where the middle column is darker than the scroller's edge.
    auto knobRows = [&] {
        const QImage image = scroller->grab().toImage();
        const int middle = image.width() / 2;
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            EXPECT_EQ(image.pixel(0, y), image.pixel(0, 0)) << y;
            if (qGray(image.pixel(middle, y)) < qGray(image.pixel(0, y)) - 10) {
                rows.push_back(y);
            }
        }
        return rows;
    };
    const std::vector<int> top = knobRows();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.back() - top.front() + 1, int(top.size())) << "one piece";
    EXPECT_LT(top.size(), std::size_t(scroller->height() / 2));

    shown.grid->verticalScrollBar()->setValue(shown.grid->verticalScrollBar()->maximum());
    const std::vector<int> bottom = knobRows();
    ASSERT_FALSE(bottom.empty());
    EXPECT_EQ(bottom.size(), top.size());
    EXPECT_GT(bottom.front(), top.back());
}

TEST(ThumbnailGridViewTest, AClickMakesThePageCurrentWithoutScrolling) {
    ShownGrid shown(letterPages(40));
    const QRect seven = shown.grid->frameRect(7);
    ASSERT_FALSE(seven.isEmpty());
    // Item 7 cut off at the top: a list would scroll it into view.
    shown.grid->verticalScrollBar()->setValue(seven.top() + 30);
    const int before = shown.scroll();
    const QRect cut = shown.grid->frameRect(7);
    ASSERT_LT(cut.top(), 0);

    QTest::mouseClick(shown.grid->viewport(), Qt::LeftButton, {}, QPoint(cut.center().x(), cut.bottom() - 10));

    EXPECT_EQ(shown.session->currentPageIndex(), 7);
    EXPECT_EQ(shown.grid->currentPage(), 7);
    EXPECT_EQ(shown.scroll(), before);
    // The view is asked to go to the page.
    const QList<ostrel::ViewCommand> commands = shown.session->takePendingCommands();
    ASSERT_FALSE(commands.isEmpty());
    EXPECT_EQ(commands.back(), ostrel::ViewCommand(ostrel::ViewCommand::GoToPage{7}));
}

TEST(ThumbnailGridViewTest, APageChangeFromElsewhereMovesTheHighlightAndCentresIt) {
    ShownGrid shown(letterPages(60));
    shown.session->applyViewState(1.0, false, 30);
    EXPECT_EQ(shown.grid->currentPage(), 30);
    EXPECT_NE(shown.scroll(), 0);
    const QRect cell = shown.grid->visualRect(shown.grid->model()->index(30, 0));
    EXPECT_NEAR(cell.center().y(), shown.grid->viewport()->height() / 2, 1);
    // Selected from code: no navigation of its own.
    EXPECT_EQ(shown.session->currentPageIndex(), 30);

    // Out of range: nothing.
    shown.grid->setCurrentPage(60);
    shown.grid->setCurrentPage(-1);
    EXPECT_EQ(shown.grid->currentPage(), 30);
}

TEST(ThumbnailGridViewTest, ADocumentWithoutPagesShowsAnEmptyGrid) {
    ShownGrid shown(pagesOf({}));
    EXPECT_EQ(shown.grid->pageCount(), 0);
    EXPECT_EQ(shown.grid->model()->rowCount(), 0);
    shown.grid->setCurrentPage(0);
    shown.grid->scrollToPageCentred(0);
    shown.grid->reload({0, 1});
    shown.grid->reloadAll();
    EXPECT_EQ(shown.grid->currentPage(), 0);
    EXPECT_TRUE(shown.grid->frameRect(0).isEmpty());
}

class ThumbnailPanelTest : public testing::WorkspaceFixture {};

TEST_F(ThumbnailPanelTest, TheSessionsGridMovesIntoEachNewPanelWithItsScrollPosition) {
    start();
    auto session = sessionOf(letterPages(60));
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* first = new ThumbnailPanel(session.get(), workspace.get());
    layout->addWidget(first);
    host.resize(248, 500);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ThumbnailGridView* grid = first->grid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(session->thumbnailGrid(), grid);
    EXPECT_EQ(grid->columns(), 3);
    grid->verticalScrollBar()->setValue(700);
    ASSERT_EQ(grid->verticalScrollBar()->value(), 700);

    delete first; // another panel shown on that edge
    EXPECT_FALSE(grid->parentWidget());
    auto* second = new ThumbnailPanel(session.get(), workspace.get());
    layout->addWidget(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->isVisible() && grid->height() > 300; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(second->grid(), grid);
    EXPECT_EQ(grid->parentWidget(), second->container());
    EXPECT_EQ(grid->verticalScrollBar()->value(), 700);

    // The slider sets the workspace's width in tenths; the grid follows.
    second->slider()->setValue(1000);
    EXPECT_DOUBLE_EQ(workspace->thumbnailWidth(), 100);
    EXPECT_DOUBLE_EQ(grid->thumbWidth(), 100);
    EXPECT_EQ(grid->columns(), 2);
    // A page change of the session moves the highlight.
    session->applyViewState(1.0, false, 12);
    EXPECT_EQ(grid->currentPage(), 12);

    // The session takes its grid with it.
    delete second;
    QPointer<ThumbnailGridView> watched(grid);
    session.reset();
    EXPECT_FALSE(watched);
}

} // namespace
} // namespace kestrin
