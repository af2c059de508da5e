/*
 * Keeps at most one open sheet per kind of prompt in step with the attached session. attach()
 * connects the session's change signals to the three show methods and runs each once; a show
 * method compares the pending prompt's id with the one its sheet was opened for, and closes or
 * replaces the sheet when they differ. The sheets' callbacks only write to the session: a sheet
 * closes when the cleared prompt brings its show method round again.
 */
#include "canvas/PromptSheets.h"

#include "canvas/CalibrationSheet.h"
#include "canvas/DepthSheet.h"
#include "canvas/TextPromptSheet.h"
#include "session/DocumentSession.h"

#include <QWidget>

namespace kestrin {

PromptSheets::PromptSheets(QWidget* host, QObject* parent) : QObject(parent), m_host(host) {}

// The sheets are handed the host's window rather than this object, so they are dismissed here
// explicitly; a sheet already destroyed has left its QPointer null and is skipped.
PromptSheets::~PromptSheets() {
    dismiss(m_text);
    dismiss(m_depth);
    dismiss(m_calibration);
}

void PromptSheets::attach(DocumentSession* session) {
    // Attaching the same session again leaves its open sheets alone. A null session falls through,
    // so the calls below close whatever is open.
    if (session && session == m_session && !m_connections.isEmpty()) {
        return;
    }
    for (const QMetaObject::Connection& c : std::as_const(m_connections)) {
        disconnect(c);
    }
    m_connections.clear();
    m_session = session;
    if (session) {
        m_connections = {
            connect(session, &DocumentSession::textPromptChanged, this, &PromptSheets::showText),
            connect(session, &DocumentSession::depthPromptChanged, this, &PromptSheets::showDepth),
            connect(session, &DocumentSession::calibrationPromptChanged, this, &PromptSheets::showCalibration),
        };
    }
    showText();
    showDepth();
    showCalibration();
}

void PromptSheets::dismiss(QDialog* sheet) {
    // Often called from inside the sheet's own button handler: it goes once that has returned.
    if (sheet) {
        // Hidden at once because deletion waits for the event loop; a replaced sheet would
        // otherwise linger beside its successor.
        sheet->hide();
        sheet->deleteLater();
    }
}

void PromptSheets::present(QDialog* sheet) {
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

void PromptSheets::showText() {
    const std::optional<TextPrompt> prompt = m_session ? m_session->textPrompt() : std::nullopt;
    // A repeated signal for the same prompt keeps the sheet, and with it what the user has typed.
    // With prompt A open, a signal for A returns here, while one for B closes A's sheet and opens
    // B's.
    if (m_text && prompt && m_textFor == prompt->id) {
        return;
    }
    dismiss(m_text);
    // Deletion is deferred, so the QPointer would still name the dismissed sheet if it were not
    // reset by hand.
    m_text = nullptr;
    m_textFor.reset();
    if (!prompt || !m_host) {
        return;
    }
    // The callbacks hold a guarded pointer and their own copy of the prompt, so they do nothing
    // once the session is gone and do not depend on this call's locals.
    const QPointer<DocumentSession> session = m_session;
    const TextPrompt p = *prompt;
    m_text = new TextPromptSheet(
        p.text,
        [session, p](const QString& text) {
            if (session) {
                session->commitTextPrompt(p, text);
            }
        },
        [session] {
            if (session) {
                session->setTextPrompt(std::nullopt);
            }
        },
        m_host->window());
    m_textFor = p.id;
    present(m_text);
}

void PromptSheets::showDepth() {
    const std::optional<DepthPrompt> prompt = m_session ? m_session->depthPrompt() : std::nullopt;
    if (m_depth && prompt && m_depthFor == prompt->id) {
        return;
    }
    dismiss(m_depth);
    m_depth = nullptr;
    m_depthFor.reset();
    if (!prompt || !m_host) {
        return;
    }
    const QPointer<DocumentSession> session = m_session;
    const DepthPrompt p = *prompt;
    // The sheet refuses a depth whose volume would not be a finite number.
    std::optional<double> area;
    // The area stays empty when the markup no longer exists or carries no measurement; the sheet
    // is opened all the same.
    if (const std::optional<ostrel::Markup> markup = m_session->markup(p.markupID); markup && markup->measurement) {
        area = markup->measurement->worldValue;
    }
    m_depth = new DepthSheet(
        area,
        [session, p](double depth) {
            if (session) {
                session->applyDepth(p, depth);
            }
        },
        [session] {
            if (session) {
                session->setDepthPrompt(std::nullopt);
            }
        },
        m_host->window());
    m_depthFor = p.id;
    present(m_depth);
}

void PromptSheets::showCalibration() {
    const std::optional<CalibrationPrompt> prompt = m_session ? m_session->calibrationPrompt() : std::nullopt;
    if (m_calibration && prompt && m_calibrationFor == prompt->id) {
        return;
    }
    dismiss(m_calibration);
    m_calibration = nullptr;
    m_calibrationFor.reset();
    if (!prompt || !m_host) {
        return;
    }
    const QPointer<DocumentSession> session = m_session;
    m_calibration = new CalibrationSheet(
        *prompt, m_session->pdfDocument().pageCount(),
        [session](const ostrel::PageScale& scale, const QList<int>& pages) {
            if (session) {
                // applyScale is not given the prompt, so the callback clears it itself, after the
                // scale is set. Clearing may dismiss this very sheet, which dismiss() survives by
                // deferring the deletion.
                session->applyScale(scale, pages);
                session->setCalibrationPrompt(std::nullopt);
            }
        },
        [session] {
            if (session) {
                session->setCalibrationPrompt(std::nullopt);
            }
        },
        m_host->window());
    m_calibrationFor = prompt->id;
    present(m_calibration);
}

} // namespace kestrin
