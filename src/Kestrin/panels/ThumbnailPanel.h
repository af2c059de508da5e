#pragma once

#include <QPointer>
#include <QWidget>

class QSlider;

namespace kestrin {

class DocumentSession;
class ThumbnailGridView;
class WorkspaceModel;

// The thumbnails side panel: a row with the thumbnail-size slider between its two symbols, a
// divider and the session's thumbnail grid.
//
// The grid belongs to the session: the first panel that shows the session makes it and hands it
// over; every later panel moves that same grid into its own container, and takes it out again
// before going, so its scroll position and pictures outlive panel switches. The thumbnail width
// and the panel width come from the workspace, the highlight from the session's current page.
class ThumbnailPanel : public QWidget {
    Q_OBJECT

public:
    // The slider's steps are tenths of a pixel, so that small moves add up.
    static constexpr int kSliderStepsPerPixel = 10;

    ThumbnailPanel(DocumentSession* session, WorkspaceModel* workspace, QWidget* parent = nullptr);
    ~ThumbnailPanel() override;

    QSlider* slider() const { return m_slider; }
    ThumbnailGridView* grid() const;
    QWidget* container() const { return m_container; }

private:
    void install();
    void applyState();

    QPointer<DocumentSession> m_session;
    QPointer<WorkspaceModel> m_workspace;
    QSlider* m_slider = nullptr;
    QWidget* m_container = nullptr;
    QPointer<ThumbnailGridView> m_grid;
};

} // namespace kestrin
