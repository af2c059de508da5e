#pragma once

#include <QApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the modal windows a call opens, one action per window, in the order they appear.
// It watches from the event loop that the modal window runs, so the call under test runs as
// the user would meet it.
class ModalAnswerer : public QObject {
  public:
    using Action = std::function<void(QWidget*)>;

    explicit ModalAnswerer(QList<Action> actions) : m_actions(std::move(actions)) {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::look);
        m_timer.start();
    }

    // How many windows were answered.
    int answered() const { return m_answered; }

  private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || !modal->isVisible() || m_actions.isEmpty()) {
            return;
        }
        m_last = modal;
        ++m_answered;
        m_actions.takeFirst()(modal);
    }

    QList<Action> m_actions;
    QPointer<QWidget> m_last;
    QTimer m_timer;
    int m_answered = 0;
};
