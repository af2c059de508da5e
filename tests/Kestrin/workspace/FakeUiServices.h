/*
 * Replaces dialogs, clipboard and file manager with queues and lists, so that workspace code can
 * run with no user present. A test queues its answers before it triggers an action and reads the
 * records afterwards. The asking methods record the question first and take the front answer
 * second, so a question is on record even when its queue was empty. Nothing here clears a record,
 * so counts add up over the life of the object.
 */
#pragma once

#include "workspace/UiServices.h"

#include <gtest/gtest.h>

#include <QList>

#include <optional>

// Answers the workspace's questions from queues the test fills, and records what was shown.
// A question with nothing queued fails the test and is answered as cancelled.
class FakeUiServices : public kestrin::UiServices {
  public:
    // Answers, taken from the front.
    QList<kestrin::SaveChoice> saveChoices;
    // One entry is the whole result of one open panel: {{plan}} is a single panel returning one
    // file. A queued empty list is a cancelled panel that does not fail the test.
    QList<QStringList> openChoices;
    // A queued std::nullopt is a panel the user cancelled.
    QList<std::optional<QString>> saveTargets;
    QList<bool> confirmAnswers;

    // What was shown, in order.
    QList<kestrin::AlertText> alerts;
    QList<kestrin::AlertText> saveQuestions;
    struct Confirmation {
        kestrin::AlertText text;
        QString action;
        kestrin::ActionKind kind;
        // Lets a test compare recorded confirmations as whole values.
        bool operator==(const Confirmation&) const = default;
    };
    QList<Confirmation> confirmations;
    QStringList suggestedNames;
    // The folder each open or save panel started in.
    QStringList panelFolders;
    QStringList copied;
    QStringList shownInFileManager;
    // Kept apart from panelFolders, which save panels add to as well.
    int openPanels = 0;

    void showAlert(const kestrin::AlertText& text) override { alerts.append(text); }

    kestrin::SaveChoice askToSaveChanges(const kestrin::AlertText& text) override {
        saveQuestions.append(text);
        if (saveChoices.isEmpty()) {
            // ADD_FAILURE marks the test as failed without leaving the method, so an answer still
            // has to follow.
            ADD_FAILURE() << "unexpected save question: " << text.message.toStdString();
            return kestrin::SaveChoice::cancel;
        }
        return saveChoices.takeFirst();
    }

    bool confirm(const kestrin::AlertText& text, const QString& action, kestrin::ActionKind kind) override {
        confirmations.append({text, action, kind});
        if (confirmAnswers.isEmpty()) {
            ADD_FAILURE() << "unexpected question: " << text.message.toStdString();
            return false;
        }
        return confirmAnswers.takeFirst();
    }

    QStringList choosePdfsToOpen(const QString& folder) override {
        ++openPanels;
        panelFolders.append(folder);
        if (openChoices.isEmpty()) {
            ADD_FAILURE() << "unexpected open panel";
            return {};
        }
        return openChoices.takeFirst();
    }

    std::optional<QString> choosePdfSaveTarget(const QString& suggestedName, const QString& folder) override {
        suggestedNames.append(suggestedName);
        panelFolders.append(folder);
        if (saveTargets.isEmpty()) {
            ADD_FAILURE() << "unexpected save panel for " << suggestedName.toStdString();
            return std::nullopt;
        }
        return saveTargets.takeFirst();
    }

    void copyToClipboard(const QString& text) override { copied.append(text); }
    void showInFileManager(const QString& path) override { shownInFileManager.append(path); }
};
