/*
 * Opens the real alerts and file dialogs and answers them from inside their own event loops. Such
 * a call blocks until its window closes, so the ModalAnswerer with its actions has to exist before
 * the call. Each new modal window gets the next action, which reads what the window shows into
 * local variables and then clicks or types; the checks follow once the call has returned. The
 * remaining tests open no window and check alert texts, the PDF file ending, the detail text and
 * the clipboard.
 */
#include <gtest/gtest.h>

#include "FakeUiServices.h"
#include "ModalAnswerer.h"
#include "workspace/QtUiServices.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <type_traits>

using namespace kestrin;

// A class stays abstract while a pure virtual function lacks an override, so a question added to
// the interface but not to the fake stops the build here.
static_assert(!std::is_abstract_v<FakeUiServices>, "the fake answers every question");

namespace {

// The button titles from left to right, as the user sees them.
QStringList buttonTitlesInOrder(QWidget* box) {
    QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
    // Hidden buttons are still children of the box, but the user does not see them.
    buttons.removeIf([](QPushButton* b) { return !b->isVisible(); });
    // findChildren() follows the object tree, not the layout, so the order has to come from the
    // positions on screen. Global coordinates stay comparable even between buttons with different
    // parents.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    QStringList titles;
    for (QPushButton* b : buttons) {
        titles.append(b->text());
    }
    return titles;
}

// The title has to equal the button's text exactly, including any mnemonic ampersand.
QPushButton* buttonTitled(QWidget* box, const QString& title) {
    for (QPushButton* b : box->findChildren<QPushButton*>()) {
        if (b->text() == title) {
            return b;
        }
    }
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // this way.
    ADD_FAILURE() << "no button " << title.toStdString();
    return nullptr;
}

// The action keeps only the pointer, so the title has to outlive it, as a string literal does.
ModalAnswerer::Action click(const char* title) {
    return [title](QWidget* box) {
        QTest::mouseClick(buttonTitled(box, QString::fromUtf8(title)), Qt::LeftButton);
    };
}

// The key goes to the window itself, not to a chosen button, so the window's own handling of
// Escape and Return decides the answer.
ModalAnswerer::Action press(Qt::Key key) {
    return [key](QWidget* box) { QTest::keyClick(box, key); };
}

// Types a path into a file dialog and accepts it.
ModalAnswerer::Action typePath(const QString& path) {
    // The path is captured by value because the action runs long after typePath() has returned.
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        // This is the object name of the name field in Qt's own file dialog. A native dialog of
        // the platform has no such child.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(path);
        // Return in the name field accepts the dialog, as pressing its button would.
        QTest::keyClick(name, Qt::Key_Return);
    };
}

} // namespace

TEST(AlertTexts, AreTheWorkspacesTexts) {
    EXPECT_EQ(AlertText::couldNotCreatePdf(),
              (AlertText{"Could not create a PDF", "Kestrin could not create a blank page."}));
    EXPECT_EQ(AlertText::couldNotOpen("plan.pdf"),
              (AlertText{"Could not open plan.pdf", "The file is not a PDF Kestrin can read."}));
    EXPECT_EQ(AlertText::couldNotSave("Plan.PDF"),
              (AlertText{"Could not save Plan.PDF",
                         "The PDF could not be written. The markups are still in this tab."}));
    // The reason is turned into a sentence for the detail text: "cannot write…" gains a capital
    // letter and a full stop.
    EXPECT_EQ(AlertText::couldNotSave("a.pdf", "cannot write the PDF: No space left on device"),
              (AlertText{"Could not save a.pdf", "The PDF could not be written. The markups are still in this tab.",
                         "Cannot write the PDF: No space left on device."}));
    // Takes a full path: the title shows only the file name, "gone.pdf", while the message shows
    // the whole path.
    EXPECT_EQ(AlertText::couldNotFind("/plans/gone.pdf"),
              (AlertText{"Could not open gone.pdf", "The file “/plans/gone.pdf” could not be found."}));
    EXPECT_EQ(AlertText::changedByAnotherProgram("a.pdf"),
              (AlertText{"“a.pdf” was changed by another program since Kestrin opened it.",
                         "Saving would replace those changes. Save As… keeps both; the markups stay in this tab."}));
    EXPECT_EQ(AlertText::deleteTool("Red Cloud"),
              (AlertText{"Delete “Red Cloud”?", "This saved tool will be removed."}));
    EXPECT_EQ(AlertText::notSavedToDiskYet(),
              (AlertText{"Show in File Manager", "This document has not been saved to disk yet."}));
    EXPECT_EQ(AlertText::saveChanges("Untitled 2"),
              (AlertText{"Do you want to save the changes to Untitled 2?",
                         "Your changes will be lost if you don't save them."}));
}

TEST(PdfEnding, IsAddedUnlessTheNameEndsInPdfInAnyCase) {
    // An existing ending keeps its case, and another extension is kept and added to, not replaced.
    // Only the very end counts, so "plan.pdf.bak" still gets an ending, and so does "pdf", which
    // has no dot.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/plan", "/a/plan.pdf"},
        {"/a/plan.pdf", "/a/plan.pdf"},
        {"/a/Plan.PDF", "/a/Plan.PDF"},
        {"/a/plan.Pdf", "/a/plan.Pdf"},
        {"/a/notes.txt", "/a/notes.txt.pdf"},
        {"/a/plan.pdf.bak", "/a/plan.pdf.bak.pdf"},
        {"/a/pdf", "/a/pdf.pdf"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(withPdfEnding(QString::fromUtf8(path)), QString::fromUtf8(expected)) << path;
    }
}

TEST(QtUiServices, SaveChangesAlertShowsItsButtonsInOrderAndAnswersEachOne) {
    struct Case {
        const char* name;
        ModalAnswerer::Action action;
        SaveChoice expected;
    };
    // Covers each button once, then the two keys: Escape has to equal Cancel, and Return has to
    // equal Save.
    const Case cases[] = {
        {"Save", click("Save"), SaveChoice::save},
        {"Cancel", click("Cancel"), SaveChoice::cancel},
        {"Don't Save", click("Don't Save"), SaveChoice::dontSave},
        {"Escape", press(Qt::Key_Escape), SaveChoice::cancel},
        {"Return", press(Qt::Key_Return), SaveChoice::save},
    };
    for (const Case& c : cases) {
        QtUiServices services;
        QStringList titles;
        QString message;
        QString informative;
        // Capturing by reference works because the call below blocks, so these locals outlive the
        // action. Answering comes last in the action, since it closes the box whose visible
        // buttons and texts are being read.
        ModalAnswerer answerer({[&](QWidget* box) {
            titles = buttonTitlesInOrder(box);
            message = qobject_cast<QMessageBox*>(box)->text();
            informative = qobject_cast<QMessageBox*>(box)->informativeText();
            c.action(box);
        }});
        EXPECT_EQ(services.askToSaveChanges(AlertText::saveChanges("Plan.pdf")), c.expected) << c.name;
        // The list stays empty if no box appeared, so this check also shows that the question was
        // really asked.
        EXPECT_EQ(titles, (QStringList{"Save", "Cancel", "Don't Save"}));
        EXPECT_EQ(message, "Do you want to save the changes to Plan.pdf?");
        EXPECT_EQ(informative, "Your changes will be lost if you don't save them.");
    }
}

// Return answers the action unless it is destructive; Escape always answers Cancel.
TEST(QtUiServices, ConfirmationShowsTheActionThenCancel) {
    struct Case {
        const char* name;
        ActionKind kind;
        ModalAnswerer::Action answer;
        bool expected;
    };
    // A destructive action can still be chosen by a click; it is only Return that then answers
    // Cancel.
    const Case cases[] = {
        {"the action", ActionKind::destructive, click("Restore"), true},
        {"Cancel", ActionKind::plain, click("Cancel"), false},
        {"Escape", ActionKind::plain, press(Qt::Key_Escape), false},
        {"Return, plain", ActionKind::plain, press(Qt::Key_Return), true},
        {"Return, destructive", ActionKind::destructive, press(Qt::Key_Return), false},
    };
    for (const Case& c : cases) {
        QtUiServices services;
        QStringList titles;
        ModalAnswerer answerer({[&](QWidget* box) {
            titles = buttonTitlesInOrder(box);
            c.answer(box);
        }});
        EXPECT_EQ(services.confirm(AlertText::restoreDefaultTools(), "Restore", c.kind), c.expected) << c.name;
        // The order is the same for both kinds: the kind changes what Return does, not the layout.
        EXPECT_EQ(titles, (QStringList{"Restore", "Cancel"})) << c.name;
    }
}

TEST(QtUiServices, TheReasonIsTheAlertsDetailText) {
    // makeAlert() hands over the box without running it, so its texts can be read with no
    // answerer. The caller owns the box, as there is no parent.
    const std::unique_ptr<QMessageBox> plain = QtUiServices::makeAlert(AlertText::couldNotSave("a.pdf"), nullptr);
    // A null QString compares equal to an empty one, so this means that no detail is set.
    EXPECT_EQ(plain->detailedText(), QString());
    const std::unique_ptr<QMessageBox> detailed =
        QtUiServices::makeAlert(AlertText::couldNotSave("a.pdf", "cannot write the PDF: File too large"), nullptr);
    EXPECT_EQ(detailed->informativeText(), "The PDF could not be written. The markups are still in this tab.");
    EXPECT_EQ(detailed->detailedText(), "Cannot write the PDF: File too large.");
}

TEST(QtUiServices, AlertHasOneOkButtonThatEscapeAnswersToo) {
    // QMessageBox treats a lone button as its escape button, so both answers have to close the
    // alert.
    for (ModalAnswerer::Action action : {click("OK"), press(Qt::Key_Escape)}) {
        QtUiServices services;
        QStringList titles;
        QString message;
        ModalAnswerer answerer({[&](QWidget* box) {
            titles = buttonTitlesInOrder(box);
            message = qobject_cast<QMessageBox*>(box)->text();
            action(box);
        }});
        services.showAlert(AlertText::couldNotOpen("notes.pdf"));
        // showAlert() returns nothing, so the count is what proves that a window opened and was
        // answered.
        EXPECT_EQ(answerer.answered(), 1);
        EXPECT_EQ(titles, QStringList{"OK"});
        EXPECT_EQ(message, "Could not open notes.pdf");
    }
}

TEST(QtUiServices, SaveTargetGetsThePdfEndingAndAsksBeforeReplacingThatFile) {
    QTemporaryDir dir;
    const QString existing = dir.filePath("plan.pdf");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four bytes, compared by size at the end to show that the file was left alone.
    file.write("kept");
    file.close();

    // One object serves all three blocks below. Each block has its own answerer, whose timer ends
    // with the block and cannot touch the next block's windows.
    QtUiServices services;
    {
        // The dialog starts in the folder given, on the suggested name.
        QString startFolder;
        QString startName;
        ModalAnswerer answerer({[&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_TRUE(dialog);
            startFolder = dialog->directory().absolutePath();
            // Read before typePath() overwrites the field with its own text.
            startName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            // The answerer gives one action per window, so the typing is run directly inside this
            // one instead of being a second list entry.
            typePath(dir.filePath("fresh"))(modal);
        }});
        // No file has the name "fresh.pdf", so no question follows and a single action is enough.
        EXPECT_EQ(services.choosePdfSaveTarget("Untitled.pdf", dir.path()), dir.filePath("fresh.pdf"));
        EXPECT_EQ(startFolder, QDir(dir.path()).absolutePath());
        EXPECT_EQ(startName, "Untitled.pdf");
    }
    {
        // Declining goes back to the dialog, which then is cancelled.
        QString question;
        // Three windows in turn: the dialog, the question, and the dialog again. The answerer
        // compares with the last window only, so the dialog counts as new after the question even
        // if it is the same object.
        ModalAnswerer answerer({typePath(dir.filePath("plan")),
                                [&](QWidget* box) {
                                    question = qobject_cast<QMessageBox*>(box)->text();
                                    QTest::keyClick(box, Qt::Key_Escape);
                                },
                                press(Qt::Key_Escape)});
        EXPECT_EQ(services.choosePdfSaveTarget("Untitled.pdf", dir.path()), std::nullopt);
        EXPECT_EQ(answerer.answered(), 3);
        // Only "plan" was typed, so the ending is added before the check for an existing file.
        // Otherwise plan.pdf could be replaced without a question.
        EXPECT_EQ(question, "“plan.pdf” already exists. Do you want to replace it?");
    }
    {
        // Agreeing ends the call, so there is no third window to answer here.
        ModalAnswerer answerer({typePath(dir.filePath("plan")), click("Replace")});
        EXPECT_EQ(services.choosePdfSaveTarget("Untitled.pdf", dir.path()), existing);
    }
    EXPECT_EQ(QFile(existing).size(), 4) << "choosing writes nothing";
}

TEST(QtUiServices, OpenPanelGivesTheChosenFilesOrNothingWhenCancelled) {
    QTemporaryDir dir;
    const QString plan = dir.filePath("plan.pdf");
    QFile file(plan);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file stays empty: the panel needs it to exist, not to be a readable PDF.
    file.close();

    QtUiServices services;
    {
        QString startFolder;
        ModalAnswerer answerer({[&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_TRUE(dialog);
            // Taken before the name is typed, while the dialog still shows the folder it was
            // opened with.
            startFolder = dialog->directory().absolutePath();
            typePath("plan.pdf")(modal);
        }});
        // The name alone is enough: the dialog is in the folder given.
        EXPECT_EQ(services.choosePdfsToOpen(dir.path()), QStringList{plan});
        EXPECT_EQ(startFolder, QDir(dir.path()).absolutePath());
    }
    {
        ModalAnswerer answerer({press(Qt::Key_Escape)});
        // Cancelling gives an empty list, unlike the save dialog, which answers with no value.
        EXPECT_EQ(services.choosePdfsToOpen(dir.path()), QStringList());
    }
}

TEST(QtUiServices, CopiesTextToTheClipboard) {
    QtUiServices services;
    // The space and the non-ASCII letter have to arrive unchanged: the path is copied as plain
    // text, neither quoted nor escaped.
    services.copyToClipboard("/home/jane/Plan ä.pdf");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/home/jane/Plan ä.pdf");
}
