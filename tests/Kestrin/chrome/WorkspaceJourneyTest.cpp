/*
 * Takes a floor plan through one long session in a WorkspaceView, mostly by mouse and key events.
 * The order is strict: the calibration line sets the scale that the length and area are then
 * checked against. A copy of the drawn markups is compared with what a rebuilt workspace loads
 * from the saved file. The same copy then gives the boxes in which pdftoppm and mutool must show
 * nearly the same ink as the program's own rendering.
 */
#include "workspace/LaunchFixture.h"

#include "annotations/ReaderComparison.h"
#include "canvas/CalibrationSheet.h"
#include "canvas/MarkupPDFView.h"
#include "chrome/DocumentTab.h"
#include "chrome/DocumentTabBar.h"
#include "chrome/ToolbarChrome.h"
#include "chrome/WorkspaceView.h"
#include "measure/MeasurementFormat.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "widgets/ChromeButton.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/ToolButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace kestrin;
using namespace ostrel;

namespace {

// The floor plan is one A3 sheet, 842 × 1191 points.
const QString kFloorPlan = QStringLiteral(KESTRIN_TESTDATA_DIR "/floor-plan-a3.pdf");

// A user's day in one window: open a drawing, calibrate it, measure, count, mark it up, save and
// close, then open the saved file as the next run of the program would.
class WorkspaceJourneyTest : public LaunchFixture {
  protected:
    std::unique_ptr<WorkspaceView> view;
    quint64 clock = 10'000;

    // The fixture's SetUp comes first because the view is built on *workspace. When the plan is
    // missing, the skip leaves view null; the test body is then not run, but TearDown is, and
    // resetting a null pointer does nothing.
    void SetUp() override {
        LaunchFixture::SetUp();
        if (!QFile::exists(kFloorPlan)) {
            GTEST_SKIP() << "the shared floor plan is missing";
        }
        view = std::make_unique<WorkspaceView>(*workspace);
        view->resize(1440, 900);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void TearDown() override {
        view.reset();
        LaunchFixture::TearDown();
    }

    // One pass can post events that the next has to deliver. Deferred deletions stay queued,
    // because processEvents leaves them alone when no event loop is running.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // The canvas the user sees.
    MarkupPDFView* canvas() const {
        // Hidden canvases can still be children of the view, so visibility decides. The result is
        // null when none is visible, and at() and mouse() use it unchecked, so the test asserts it
        // beforehand.
        for (MarkupPDFView* candidate : view->findChildren<MarkupPDFView*>()) {
            if (candidate->isVisible()) {
                return candidate;
            }
        }
        return nullptr;
    }

    void chooseTool(EditorTool tool) {
        QTest::mouseClick(view->toolbar()->toolButton(tool), Qt::LeftButton);
        settle();
        ASSERT_EQ(workspace->tool(), tool);
    }

    // A page point of page 1 where the canvas shows it; the test fails when it is out of sight.
    QPointF at(double x, double y) const {
        const QPointF point = canvas()->convertToView(QPointF(x, y), 0);
        EXPECT_TRUE(QRectF(canvas()->viewport()->rect()).contains(point)) << x << ", " << y;
        return point;
    }

    // The position is in the viewport's coordinates, and the event is handled before this returns.
    // As in Qt's own events, held includes the left button for a press and a move but not for the
    // release, and a move names no button.
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButtons held) {
        QWidget* target = canvas()->viewport();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, target->mapToGlobal(pos), button, held, Qt::NoModifier);
        event.setTimestamp(clock);
        // Far enough apart that no two presses make a double click.
        clock += 1000;
        QApplication::sendEvent(target, &event);
    }
    void click(QPointF pos) {
        mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, pos, Qt::NoButton);
        settle();
    }
    // The moves land at one to four quarters of the way, so the last is already at the end point
    // before the release. From x 100 to 300 they are at 150, 200, 250 and 300.
    void dragBetween(QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            mouse(QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::LeftButton);
        }
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        settle();
    }

    DocumentSession* active() const { return workspace->active(); }
};

// The picture where it differs from the picture of the unmarked page, white elsewhere.
QImage inkOver(const QImage& picture, const QImage& unmarked) {
    // One pixel format for both makes the channels comparable. Writing to ink leaves the caller's
    // picture as it was, and pixels beyond the size of the base keep their colour.
    QImage ink = picture.convertToFormat(QImage::Format_RGB32);
    const QImage base = unmarked.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < std::min(ink.height(), base.height()); ++y) {
        for (int x = 0; x < std::min(ink.width(), base.width()); ++x) {
            const QRgb a = ink.pixel(x, y);
            const QRgb b = base.pixel(x, y);
            // A pixel counts as ink when at least one channel differs by more than 32. Over white
            // paper, (230, 255, 255) differs by 25 and is blanked, while (200, 255, 255) differs
            // by 55 and stays.
            if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) <= 32) {
                ink.setPixel(x, y, qRgb(255, 255, 255));
            }
        }
    }
    return ink;
}

QList<Markup> ofKind(const QList<Markup>& markups, MarkupKind kind) {
    QList<Markup> found;
    for (const Markup& m : markups) {
        if (m.kind == kind) {
            found.append(m);
        }
    }
    return found;
}

TEST_F(WorkspaceJourneyTest, CalibrateMeasureMarkUpSaveAndReopen) {
    // The save below writes to this path, while kFloorPlan is later drawn as the unmarked sheet,
    // so the two must be different files.
    const QString file = copyOf(kFloorPlan);
    workspace->open({file});
    settle();
    ASSERT_NE(active(), nullptr);
    ASSERT_NE(canvas(), nullptr);
    // The points below are clicked where the user sees them, not where a snap would take them.
    workspace->setSnapToGrid(false);
    workspace->setSnapToContent(false);
    workspace->setSnapToMarkup(false);

    // Calibrate: a 200-point line is 10 m.
    chooseTool(EditorTool::calibrate);
    dragBetween(at(150, 200), at(350, 200));
    CalibrationSheet* sheet = view->window()->findChild<CalibrationSheet*>();
    ASSERT_NE(sheet, nullptr) << "no calibration sheet after the calibration line";
    ASSERT_TRUE(sheet->isVisible());
    // findData gives -1 when the unit is not in the list, and setCurrentIndex would then clear the
    // choice.
    const int metres = sheet->unitPicker()->findData(int(LinearUnit::meter));
    ASSERT_GE(metres, 0);
    sheet->unitPicker()->setCurrentIndex(metres);
    sheet->distanceField()->selectAll();
    QTest::keyClicks(sheet->distanceField(), QStringLiteral("10"));
    ASSERT_TRUE(sheet->applyButton()->isEnabled());
    QTest::mouseClick(sheet->applyButton(), Qt::LeftButton);
    settle();
    // Kept by value, since it is compared again after the document has been closed and reopened.
    // The 20 comes from 200 points divided by the 10 metres typed.
    const std::optional<PageScale> scale = active()->state().scale(0);
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->unit, LinearUnit::meter);
    EXPECT_NEAR(scale->pointsPerUnit, 20, 1e-9);
    const QString scaleLabel = active()->scaleLabel();
    EXPECT_FALSE(scaleLabel.isEmpty());

    // A length, an area closed with Return, two counts and a cloud.
    chooseTool(EditorTool::length);
    dragBetween(at(150, 300), at(250, 300));
    chooseTool(EditorTool::area);
    // The corners are 100 points apart, 5 m at this scale, so the area is 5 × 5 = 25 square
    // metres. Return closes the outline without a fifth click.
    for (const QPointF p : {at(400, 150), at(500, 150), at(500, 250), at(400, 250)}) {
        click(p);
    }
    QTest::keyClick(canvas(), Qt::Key_Return);
    settle();
    chooseTool(EditorTool::count);
    click(at(600, 150));
    click(at(650, 150));
    chooseTool(EditorTool::cloud);
    dragBetween(at(560, 300), at(700, 400));

    const QList<Markup> drawn = active()->state().markups;
    ASSERT_EQ(drawn.size(), 5) << "length, area, two counts and a cloud";
    ASSERT_EQ(ofKind(drawn, MarkupKind::length).size(), 1);
    ASSERT_EQ(ofKind(drawn, MarkupKind::area).size(), 1);
    ASSERT_EQ(ofKind(drawn, MarkupKind::count).size(), 2);
    ASSERT_EQ(ofKind(drawn, MarkupKind::cloud).size(), 1);
    const Markup length = ofKind(drawn, MarkupKind::length).first();
    ASSERT_TRUE(length.measurement);
    EXPECT_NEAR(length.measurement->worldValue, 5, 1e-9);  // 100 points at 20 points a metre
    EXPECT_EQ(length.measurement->display, MeasurementFormat::length(5, *scale));
    const Markup area = ofKind(drawn, MarkupKind::area).first();
    ASSERT_TRUE(area.measurement);
    EXPECT_NEAR(area.measurement->worldValue, 25, 1e-9);
    EXPECT_EQ(area.measurement->display, MeasurementFormat::area(25, *scale));

    // Save from the toolbar, then close the tab.
    QTest::mouseClick(view->toolbar()->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(ui.alerts.isEmpty()) << ui.alerts.value(0).message.toStdString();
    EXPECT_FALSE(active()->isDirty());
    ASSERT_EQ(view->tabBar()->tabs().size(), 1);
    QTest::mouseClick(view->tabBar()->tabs().first()->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(workspace->documents().isEmpty());
    // The view was built on the old workspace, so it goes before a new one is made. canvas(), at()
    // and chooseTool() cannot be used from here on.
    view.reset();

    // The next run of the program opens the saved file.
    makeWorkspace();
    workspace->open({file});
    settle();
    ASSERT_NE(active(), nullptr);
    EXPECT_EQ(active()->state().markups, drawn);
    EXPECT_EQ(active()->state().scale(0), scale);
    EXPECT_EQ(active()->scaleLabel(), scaleLabel);

    // Other readers show each markup where Kestrin draws it, over the drawing they leave alone.
    // Set KESTRIN_JOURNEY_IMAGES to a folder to keep what each reader added inside each box.
    QString reason;
    const std::optional<PdfDocument> saved = PdfDocument::open(file, &reason);
    ASSERT_TRUE(saved) << reason.toStdString();
    const PdfPage page = *saved->page(0);
    QSet<int> ours;
    for (const PdfAnnotation& a : page.annotations()) {
        ours.insert(a.objectNumber());
    }
    // Must agree with the 144 passed to both readers, 72 × 2, or the boxes below would cut
    // different places out of the pictures. The sheet becomes 1684 × 2382 pixels.
    constexpr double kScale = 2;  // 144 dpi
    const QImage bare = page.render(kScale, page.pixelBounds(kScale), ours);
    const QImage own = kestrin::testing::kestrinRendering(page, kScale, ours, drawn);
    const QString folder = QFileInfo(file).absolutePath();
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        QString png;
    } readers[] = {
        {"poppler", QStringLiteral("pdftoppm"),
         {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
          QStringLiteral("1"), QStringLiteral("-singlefile"), QStringLiteral("-png"), file, folder + "/poppler"},
         folder + "/poppler.png"},
        {"mupdf", QStringLiteral("mutool"),
         {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("144"),
          QStringLiteral("-o"), folder + "/mupdf.png", file, QStringLiteral("1")},
         folder + "/mupdf.png"},
    };
    bool ranAReader = false;
    for (const auto& reader : readers) {
        if (!kestrin::testing::run(reader.program, reader.arguments)) {
            continue;
        }
        ranAReader = true;
        const QImage theirs(reader.png);
        ASSERT_FALSE(theirs.isNull()) << reader.name;
        QStringList unmarked = reader.arguments;
        // Turns the same command into one for the unmarked plan. Without its .png the output name
        // is a stem found in both argument lists, so folder/poppler becomes folder/poppler-bare
        // and folder/mupdf.png becomes folder/mupdf-bare.png.
        unmarked.replaceInStrings(file, kFloorPlan);
        unmarked.replaceInStrings(reader.png.chopped(4), reader.png.chopped(4) + "-bare");
        ASSERT_TRUE(kestrin::testing::run(reader.program, unmarked)) << reader.name;
        const QImage theirBare(reader.png.chopped(4) + "-bare.png");
        ASSERT_FALSE(theirBare.isNull()) << reader.name;
        const QTransform toPixels = page.transform() * QTransform::fromScale(kScale, kScale);
        for (const Markup& m : drawn) {
            const Rect2 r = m.drawingBounds();
            // Rounded outwards and widened by two pixels, one point, on each side, so that ink at
            // the border is included.
            const QRect box = toPixels.mapRect(QRectF(r.x, r.y, r.width, r.height)).toAlignedRect().adjusted(-2, -2, 2, 2);
            const std::string context = std::string(reader.name) + " " + name(m.kind).toStdString();
            const kestrin::testing::Difference fromBare = kestrin::testing::compare(theirBare.copy(box), theirs.copy(box), 32);
            EXPECT_GT(fromBare.differing, 20) << context << ": the markup is not shown";
            // Each reader against its own picture of the unmarked page: their drawings of the plan
            // differ in weight, the markups must not.
            const QImage ownInk = inkOver(own.copy(box), bare.copy(box));
            const QImage theirInk = inkOver(theirs.copy(box), theirBare.copy(box));
            const kestrin::testing::Difference fromOwn = kestrin::testing::compare(ownInk, theirInk, 32);
            if (qEnvironmentVariableIsSet("KESTRIN_JOURNEY_IMAGES")) {
                const QString k = qEnvironmentVariable("KESTRIN_JOURNEY_IMAGES") + "/" + reader.name + "-" + name(m.kind);
                ownInk.save(k + "-own.png");
                theirInk.save(k + "-theirs.png");
            }
            EXPECT_GT(fromOwn.inked, 20) << context;
            EXPECT_LT(fromOwn.share(), 0.02) << context << ": " << fromOwn.differing << " of " << fromOwn.inked;
        }
    }
    // Decided last, so everything up to the reopening is checked even without a reader. An earlier
    // failure still counts, as googletest reports a test as skipped only when nothing in it
    // failed.
    if (!ranAReader) {
        GTEST_SKIP() << "neither pdftoppm nor mutool is installed";
    }
}

} // namespace
