#pragma once

#include "markup/Markup.h"
#include "markup/MarkupKind.h"
#include "markup/MarkupStyle.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;

namespace kestrin {

class DocumentSession;
class InlineColorPicker;
class WorkspaceModel;
struct StyleEdit;

// The inspector of the right edge. With markups selected it edits their style, texts, review
// status, lock and (for measurements) the page scale's precision; with nothing selected and a
// markup tool current it edits that tool's default style and subject; otherwise it shows a hint.
//
// It owns no document data: markups change only through the session (a live preview with
// applyTransient, one commitDiff per edit) and tool defaults only through the workspace. Which
// rows show and every value is read again on each change of the session or the workspace and
// refreshed in place; the slider values and the text drafts are reloaded (pull) only while no
// slider is dragged and no text field has focus.
//
// A slider drag (also one click on its track or one key step) is one undo step, or nothing when
// the value ends where it began. A text field commits on focus loss, and Subject and Comments
// on Return, to the markups (or the tool) it was focused for, even when the selection changed
// meanwhile. Deleting the panel ends a drag and commits a typed draft first, unless the session
// is already gone.
//
// The workspace must outlive the panel; the session may go first. Main thread only.
class PropertiesPanel : public QWidget {
    Q_OBJECT

public:
    // The four text fields, in their order.
    enum class Field { subject, comments, author, layer };

    PropertiesPanel(WorkspaceModel& workspace, DocumentSession* session, QWidget* parent = nullptr);
    ~PropertiesPanel() override;

    // The choices of the Font menu before the current font is added.
    static const QStringList& fontNames();

    DocumentSession* session() const;

    // Derived from the session and the workspace at every call.
    QString header() const;
    bool canEdit() const;
    bool showsCloudControls() const;
    bool showsLineEndings() const;
    bool showsTypography() const;
    bool showsMeasurement() const;
    // The Font menu's rows: the four names, and the current font after them when it is not one.
    QStringList fontChoices() const;

    // The parts, for the window and the tests.
    QScrollArea* scrollArea() const { return m_scroll; }
    QLabel* headerLabel() const { return m_header; }
    QLabel* hintLabel() const { return m_hint; }
    QWidget* generalSection() const { return m_general; }
    QWidget* appearanceSection() const { return m_appearance; }
    QWidget* measurementSection() const { return m_measurement; }
    QLineEdit* subjectField() const { return m_subject; }
    QLineEdit* authorField() const { return m_author; }
    QPlainTextEdit* commentsField() const { return m_comments; }
    QComboBox* statusBox() const { return m_status; }
    QLineEdit* layerField() const { return m_layer; }
    QCheckBox* lockBox() const { return m_lock; }
    InlineColorPicker* strokePicker() const { return m_strokePicker; }
    InlineColorPicker* fillPicker() const { return m_fillPicker; }
    QSlider* lineWidthSlider() const { return m_lineWidthSlider; }
    QLabel* lineWidthValue() const { return m_lineWidthValue; }
    QSlider* opacitySlider() const { return m_opacitySlider; }
    QLabel* opacityValue() const { return m_opacityValue; }
    QComboBox* lineStyleBox() const { return m_lineStyle; }
    QSlider* cloudSizeSlider() const { return m_cloudSlider; }
    QLabel* cloudSizeValue() const { return m_cloudValue; }
    QCheckBox* invertCloudBox() const { return m_invertCloud; }
    QComboBox* lineStartBox() const { return m_lineStart; }
    QComboBox* lineEndBox() const { return m_lineEnd; }
    QComboBox* fontBox() const { return m_font; }
    QSlider* fontSizeSlider() const { return m_fontSizeSlider; }
    QLabel* fontSizeValue() const { return m_fontSizeValue; }
    InlineColorPicker* fontColorPicker() const { return m_fontColorPicker; }
    QCheckBox* boldBox() const { return m_bold; }
    QCheckBox* italicBox() const { return m_italic; }
    QButtonGroup* alignmentGroup() const { return m_alignment; }
    QLabel* measurementText() const { return m_measurementText; }
    QLabel* scaleText() const { return m_scaleText; }
    QPushButton* calibrateButton() const { return m_calibrate; }
    QComboBox* precisionBox() const { return m_precision; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Mutation = std::function<void(ostrel::Markup&)>;
    void buildGeneral(QWidget* section);
    void buildAppearance(QWidget* section);
    void buildMeasurement(QWidget* section);
    QSlider* addSlider(QWidget* section, const QString& label, QLabel*& valueLabel, int minimum, int maximum);
    QComboBox* addCombo(QWidget* section, const QString& label);
    void connectDragSlider(QSlider* slider, double& value, double scale, const QString& actionName,
                           double ostrel::MarkupStyle::*field);

    // Reloads the slider values and the drafts from the model, unless a drag or typing runs.
    void pull();
    // Shows the current state of the model and the panel's values; never reloads a draft.
    void refresh();
    void showSliderValues();
    void showValueTexts();
    void showDrafts();
    void setRowVisible(QWidget* row, bool visible);

    // The slider protocol.
    void beginAdjust();
    void preview(double ostrel::MarkupStyle::*field, double value);
    void finishAdjust(const QString& actionName, const Mutation& mutation);

    // Immediate edits.
    void styleEdit(const StyleEdit& edit);
    void editSelection(const QString& actionName, const Mutation& mutation);
    // One undoable edit: each markup changed by the mutation and stamped with the time.
    void stampAndCommit(const QList<ostrel::Markup>& before, const QString& actionName, const Mutation& mutation);
    void setStatus(int index);
    void setLocked(bool locked);
    void setPrecision(int index);

    // Text fields: focus bookkeeping and the four commits.
    void focusGained(Field field);
    void focusLost(Field field);
    void commit(Field field);
    void commitSubject();
    void commitComments();
    void commitAuthor();
    void commitLayer();
    // The markups a commit writes to: those of the recorded targets still in the state.
    QList<ostrel::Markup> targetMarkups() const;
    void writeTexts(const QString& actionName, const Mutation& mutation);
    void fitCommentsHeight();

    WorkspaceModel& m_workspace;
    QPointer<DocumentSession> m_session;

    // The panel's values (reloaded by pull).
    double m_lineWidth = 2;
    double m_opacity = 1;
    double m_fontSize = 14;
    QString m_subjectDraft;
    QString m_commentsDraft;
    QString m_authorDraft;
    QString m_layerDraft;
    QString m_subjectOriginal;
    QString m_commentsOriginal;
    QString m_authorOriginal;
    QString m_layerOriginal;
    // The drag in progress.
    bool m_adjusting = false;
    QList<ostrel::Markup> m_before;
    bool m_wasDirty = false;
    // Ends the drag in progress as its slider's release would.
    std::function<void()> m_endDrag;
    // The field with keyboard focus, and what it was focused for: the selection then, or with
    // none the tool's kind.
    std::optional<Field> m_focus;
    QSet<QUuid> m_targetIDs;
    std::optional<ostrel::MarkupKind> m_targetKind;

    QScrollArea* m_scroll = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_general = nullptr;
    QWidget* m_appearance = nullptr;
    QWidget* m_measurement = nullptr;
    // General.
    QLineEdit* m_subject = nullptr;
    QWidget* m_selectionRows = nullptr;
    QLineEdit* m_author = nullptr;
    QPlainTextEdit* m_comments = nullptr;
    QComboBox* m_status = nullptr;
    QLineEdit* m_layer = nullptr;
    QCheckBox* m_lock = nullptr;
    // Appearance.
    InlineColorPicker* m_strokePicker = nullptr;
    InlineColorPicker* m_fillPicker = nullptr;
    QSlider* m_lineWidthSlider = nullptr;
    QLabel* m_lineWidthValue = nullptr;
    QSlider* m_opacitySlider = nullptr;
    QLabel* m_opacityValue = nullptr;
    QComboBox* m_lineStyle = nullptr;
    QSlider* m_cloudSlider = nullptr;
    QLabel* m_cloudValue = nullptr;
    QCheckBox* m_invertCloud = nullptr;
    QComboBox* m_lineStart = nullptr;
    QComboBox* m_lineEnd = nullptr;
    QComboBox* m_font = nullptr;
    QSlider* m_fontSizeSlider = nullptr;
    QLabel* m_fontSizeValue = nullptr;
    InlineColorPicker* m_fontColorPicker = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QButtonGroup* m_alignment = nullptr;
    // The rows that come and go, by the predicate that shows them.
    QList<QWidget*> m_cloudRows;
    QList<QWidget*> m_lineEndRows;
    QList<QWidget*> m_typographyRows;
    // Measurement.
    QLabel* m_measurementText = nullptr;
    QLabel* m_scaleText = nullptr;
    QPushButton* m_calibrate = nullptr;
    QComboBox* m_precision = nullptr;
};

} // namespace kestrin
