#pragma once

#include "markup/MarkupKind.h"
#include "markup/MarkupStyle.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;
class QToolButton;

namespace kestrin {

class DocumentSession;
class InlineColorPicker;
class KestrinButtonStyle;
struct StyleEdit;
class WorkspaceModel;

// The style bar of the toolbar's first row, bound to one document for its whole life. With a
// selection, or a tool that makes markups, it shows the style of the first selected markup (or
// the tool's default style) in colour pickers, menus and toggles, each menu checking the value
// shown (none when it is not listed); every change goes through the workspace as one named
// edit, which reaches every selected markup or the tool's default.
// With nothing to edit it shows the document's name, page count and scale instead.
//
// Keeps no state: everything it shows is read again on each change of the session or the
// workspace and refreshed in place, so an open menu or colour popup stays open. The workspace
// must outlive the bar; the session may go first, after which the bar shows nothing and edits
// nothing. Main thread only.
class ToolbarProperties : public QWidget {
    Q_OBJECT
  public:
    ToolbarProperties(WorkspaceModel& workspace, DocumentSession& session, QStringList fontNames,
                      QWidget* parent = nullptr);

    DocumentSession* session() const { return m_session; }

    // The kind whose controls show: that of the first selected markup, else the tool's.
    std::optional<ostrel::MarkupKind> activeKind() const;
    // True with a selection (even of ids no markup has) or a tool that makes markups.
    bool showsControls() const;
    // The fonts of the font menu: the shown style's font first when it is not in the list.
    QStringList fontChoices() const;

    // The two alternatives and their parts, for the toolbar's tests and looks.
    QWidget* controls() const { return m_controls; }
    QWidget* summary() const { return m_summary; }
    InlineColorPicker* strokePicker() const { return m_stroke; }
    InlineColorPicker* fillPicker() const { return m_fill; }
    QToolButton* lineWidthMenu() const { return m_lineWidth; }
    QToolButton* lineStyleMenu() const { return m_lineStyle; }
    QToolButton* opacityMenu() const { return m_opacity; }
    QToolButton* lineStartMenu() const { return m_lineStart; }
    QToolButton* lineEndMenu() const { return m_lineEnd; }
    QToolButton* fontMenu() const { return m_font; }
    QToolButton* fontSizeMenu() const { return m_fontSize; }
    KestrinButtonStyle* boldToggle() const { return m_bold; }
    KestrinButtonStyle* italicToggle() const { return m_italic; }
    QToolButton* alignmentMenu() const { return m_alignment; }
    QLabel* readout() const { return m_readout; }
    KestrinButtonStyle* propertiesButton() const { return m_properties; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* pagesLabel() const { return m_pages; }
    QLabel* scaleLabel() const { return m_scale; }

    // Reads everything anew from the session and the workspace.
    void refresh();

  private:
    ostrel::MarkupStyle shownStyle() const;
    void edit(const StyleEdit& edit);
    QToolButton* addMenu(const QString& tooltip);
    KestrinButtonStyle* addToggle(const QString& symbol, const QString& tooltip, void (ToolbarProperties::*action)());
    void toggleBold();
    void toggleItalic();
    void refreshFontItems(const QStringList& fonts);

    WorkspaceModel& m_workspace;
    QPointer<DocumentSession> m_session;
    QStringList m_fontNames;
    QStringList m_shownFonts;

    QWidget* m_controls = nullptr;
    QWidget* m_summary = nullptr;
    InlineColorPicker* m_stroke = nullptr;
    InlineColorPicker* m_fill = nullptr;
    QToolButton* m_lineWidth = nullptr;
    QToolButton* m_lineStyle = nullptr;
    QToolButton* m_opacity = nullptr;
    QToolButton* m_lineStart = nullptr;
    QToolButton* m_lineEnd = nullptr;
    QToolButton* m_font = nullptr;
    QToolButton* m_fontSize = nullptr;
    KestrinButtonStyle* m_bold = nullptr;
    KestrinButtonStyle* m_italic = nullptr;
    QToolButton* m_alignment = nullptr;
    QLabel* m_readout = nullptr;
    KestrinButtonStyle* m_properties = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_pages = nullptr;
    QLabel* m_scale = nullptr;
};

} // namespace kestrin
