/*
 * Wires a document session to a shown canvas and turns press, drag, release, hover and key calls
 * into Qt events. They are sent synchronously, so a test can read the session, the redraw count
 * and the recorded callbacks right after a call. The mouse helpers share the held button and a
 * running clock, which is why a drag needs a press before it.
 */
#pragma once

// A markup canvas over a real session, driven through real events.

#include "canvas/MarkupPDFView.h"
#include "session/DocumentSession.h"
#include "../session/SessionTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <vector>

namespace canvastest {

// A canvas that counts the redraws its session asks for: every pointer operation but a hover
// without change ends with one, so a count tells whether the session heard of an event.
class CountingCanvas : public kestrin::MarkupPDFView {
public:
    // Counts, then hands on to the base, so the canvas still behaves as it does uncounted.
    void requestRedraw() override {
        ++redraws;
        MarkupPDFView::requestRedraw();
    }
    int redraws = 0;

    // The overlays alone, painted over black or the given colour.
    QImage overlays(const QColor& background = Qt::black) {
        // One pixel per view point, so a position from CanvasRig::at is also a pixel position
        // here.
        QImage image(viewport()->size(), QImage::Format_RGB32);
        image.fill(background);
        QPainter painter(&image);
        paintOverPages(painter);
        return image;
    }
};

struct CanvasRig {
    // Declared before view, so the canvas is destroyed while the session it was given by raw
    // pointer still exists.
    std::unique_ptr<kestrin::DocumentSession> session;
    CountingCanvas view;
    ostrel::ToolContext tool;
    std::vector<ostrel::EditorTool> toolChanges;
    int propertiesShown = 0;
    // Time stamp of the next mouse event in milliseconds; a test adds to it to let time pass.
    quint64 clock = 1000;

    explicit CanvasRig(const QByteArray& pdf = kestrin::testing::pagesWithAnnotations(2), QSize size = {700, 500}) {
        session = kestrin::testing::sessionOf(pdf);
        tool.style = ostrel::MarkupStyle::standard(ostrel::MarkupKind::rectangle);
        tool.reuse = true;
        // Without bars and frame the viewport has the full given size, whatever the style.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(size);
        view.configureNewDocument();
        view.setDocument(session->pdfDocument());
        view.setAutoScales(false);
        // At scale 1 one page point is one view point.
        view.setScaleFactor(1);
        view.goToPage(0);
        view.setSession(session.get());
        session->attachPDFView(&view);
        view.setToolContextProvider([this] { return tool; });
        view.setOnToolChange([this](ostrel::EditorTool t) { toolChanges.push_back(t); });
        view.setOnShowProperties([this] { ++propertiesShown; });
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.requestRedraw();
        // Setting up has already counted redraws; tests start from zero.
        view.redraws = 0;
    }

    QPointF at(int page, double x, double y) const { return view.convertToView(QPointF(x, y), page); }

    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Qt's buttons are those down after the event: none for a release, and for a move whatever
        // the last press left held.
        Qt::MouseButtons buttons = Qt::NoButton;
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            buttons = button;
            held = button;
        } else if (type == QEvent::MouseMove) {
            buttons = held;
        } else {
            held = Qt::NoButton;
        }
        const QPointF global = view.viewport()->mapToGlobal(pos);
        QMouseEvent event(type, pos, global, type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
        event.setTimestamp(clock);
        // Ten milliseconds a step keeps successive clicks within the double-click interval.
        clock += 10;
        QApplication::sendEvent(view.viewport(), &event);
    }
    void press(QPointF pos, Qt::KeyboardModifiers m = Qt::NoModifier) { mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, m); }
    void drag(QPointF pos, Qt::KeyboardModifiers m = Qt::NoModifier) { mouse(QEvent::MouseMove, pos, Qt::LeftButton, m); }
    void release(QPointF pos, Qt::KeyboardModifiers m = Qt::NoModifier) { mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, m); }
    void hover(QPointF pos) {
        // A move with no button down is a hover, even if a test left a press unreleased.
        held = Qt::NoButton;
        mouse(QEvent::MouseMove, pos);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        // Goes straight to the view, whether or not it has the focus.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&view, &event);
    }
    QString cursorOf() const { return describe(view.viewport()->cursor()); }

    // A cursor as the tests name it: its shape, or for a drawn one its image.
    static QString describe(const QCursor& cursor) {
        if (cursor.shape() != Qt::BitmapCursor) {
            return QString::number(int(cursor.shape()));
        }
        const QImage image = cursor.pixmap().toImage();
        // Drawn cursors all report the same shape, so a hash of their pixels tells them apart.
        return QStringLiteral("bitmap %1").arg(qHashBits(image.constBits(), std::size_t(image.sizeInBytes())));
    }

    Qt::MouseButtons held = Qt::NoButton;
    int redrawsAfterPress = 0;
};

} // namespace canvastest
