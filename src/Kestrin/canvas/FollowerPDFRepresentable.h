#pragma once

#include "canvas/PdfView.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace kestrin {

class DocumentSession;

// Makes and feeds the second pane of a split editor: a plain PDF view of the session's
// document (its own scrolling and text selection, no overlays, no markup input) showing the
// markups as the canvas does, on the canvas's colour, auto-scaling at first.
//
// While `sync` is on it follows the session's page and zoom: at every publish of them (and
// when sync is turned on) it goes to the session's page when it shows another, and takes the
// canvas's zoom when that is fixed and differs by more than 0.01; a fitting canvas is not
// followed in zoom. The follower reports nothing back. Main thread only.
class FollowerPDFRepresentable : public QObject {
    Q_OBJECT
public:
    static constexpr double kZoomTolerance = 0.01;

    explicit FollowerPDFRepresentable(DocumentSession& session, QObject* parent = nullptr);

    // Makes the view (once; later calls give the same one) and runs the first update.
    PdfView* makeView(QWidget* parent = nullptr);
    PdfView* view() const { return m_view; }

    bool sync() const { return m_sync; }
    void setSync(bool sync);

public slots:
    void update();

private:
    void showMarkups();

    QPointer<DocumentSession> m_session;
    QPointer<PdfView> m_view;
    bool m_sync = false;
};

} // namespace kestrin
