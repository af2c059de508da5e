#pragma once

#include "canvas/CalibrationSheet.h"
#include "canvas/DepthSheet.h"
#include "canvas/TextPromptSheet.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>

class QDialog;
class QWidget;

namespace kestrin {

class DocumentSession;

// Asks one session's questions: a window-modal sheet over the host's window for each pending
// text, depth and calibration prompt, opened when the prompt appears (at once for one already
// pending when the session is attached) and closed when it is cleared, whoever clears it.
//
//   text:        OK commits the text (the session clears the prompt once written); Cancel clears it.
//   calibration: Apply sets the scale on the chosen pages and clears it; Cancel clears it.
//   depth:       OK applies the depth (the session clears the prompt); Cancel clears it.
//
// Attaching another session (or none) closes the open sheets; the prompts stay pending in their
// session and are asked again when it is attached again. Main thread only.
class PromptSheets : public QObject {
    Q_OBJECT
public:
    explicit PromptSheets(QWidget* host, QObject* parent = nullptr);
    ~PromptSheets() override;

    void attach(DocumentSession* session);
    DocumentSession* session() const { return m_session; }

    // The open sheets; null while their prompt is not asked.
    TextPromptSheet* textSheet() const { return m_text; }
    DepthSheet* depthSheet() const { return m_depth; }
    CalibrationSheet* calibrationSheet() const { return m_calibration; }

private:
    void showText();
    void showDepth();
    void showCalibration();
    void present(QDialog* sheet);
    static void dismiss(QDialog* sheet);

    QPointer<QWidget> m_host;
    QPointer<DocumentSession> m_session;
    QList<QMetaObject::Connection> m_connections;
    QPointer<TextPromptSheet> m_text;
    QPointer<DepthSheet> m_depth;
    QPointer<CalibrationSheet> m_calibration;
    // The prompt each open sheet answers.
    std::optional<QUuid> m_textFor;
    std::optional<QUuid> m_depthFor;
    std::optional<QUuid> m_calibrationFor;
};

} // namespace kestrin
