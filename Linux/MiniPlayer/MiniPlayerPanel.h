#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

#include "Linux/MiniPlayer/MiniPlayerRules.h"

namespace vorodudov {
class DefaultsStore;
}

namespace tolvi {

class MiniArtwork;
class MiniPlayer;
class MiniPlayerWindow;
class TolviModel;
class Workspace;

// The one floating window of the mini player: frameless, above other windows,
// on every desktop, kept out of the task bar, shown without taking the focus
// from the window in front. Made at the first show, then only hidden and
// shown again; its frame is kept in the store under "MiniPlayer". On Wayland,
// where no client may place its window or keep it above others, the
// compositor places it, the desktop's workspace asks KWin or GNOME Shell to
// keep it above (through Tolvi's script or extension), wlroots compositors
// float it, and no position is stored: the session doesn't tell one.
class MiniPlayerPanel : public QObject {
    Q_OBJECT
public:
    using DragKind = MiniPlayerRules::DragKind;
    using DragStart = MiniPlayerRules::DragStart;

    // `artwork` null: the sound views' covers.
    MiniPlayerPanel(TolviModel& model, vorodudov::DefaultsStore& store,
                    MiniArtwork* artwork = nullptr, QObject* parent = nullptr);
    ~MiniPlayerPanel() override;

    // The application's panel, on TolviModel::shared() and the user's store.
    static MiniPlayerPanel& shared();

    // Shows the window (making it the first time) without activating it;
    // `openStudio` opens the studio window later and replaces the last one given.
    void show(std::function<void()> openStudio);
    void hide();
    bool isVisible() const;
    // Hides the window, stores the model, opens the studio window and, when
    // `library`, asks it for the sound library.
    void openStudio(bool library);
    // Follows the pointer during a drag of the tile (move) or its grip (resize).
    void drag(DragKind kind);
    // The same with the pointer at `pointer` (screen coordinates).
    void drag(DragKind kind, QPoint pointer);
    // Takes `pointer` as the start of a drag of `kind` (the press point of a
    // gesture that waited for the pointer to travel before it moved).
    void startDrag(DragKind kind, QPoint pointer);
    // The end of a gesture: the next drag measures from its own start. Stores the frame.
    void endDrag();
    const std::optional<DragStart>& dragStart() const { return dragStart_; }

    // The desktop asked to keep the window above others, where it must be asked.
    void setWorkspace(Workspace* workspace) { workspace_ = workspace; }

    // The close dot: hides the window and stores the model; timer and sound go on.
    void close();

    // Null until the first show.
    QWidget* window() const;
    // The same, under the name the shell asks for.
    QWidget* panel() const { return window(); }
    MiniPlayer* view() const;
    TolviModel& model() const { return model_; }
    // Where the covers come from.
    MiniArtwork& artwork() const { return *artwork_; }

    // The frame stored under "MiniPlayer", when it lies on a present screen.
    static std::optional<QRect> storedFrame(const QByteArray& saved);

private:
    friend class MiniPlayerWindow;
    void makeWindow();
    void place();
    void saveFrame();
    void applyDesktopHints();

    TolviModel& model_;
    vorodudov::DefaultsStore& store_;
    std::unique_ptr<MiniArtwork> ownArtwork_;
    MiniArtwork* artwork_;
    Workspace* workspace_ = nullptr;
    std::unique_ptr<MiniPlayerWindow> window_;
    std::function<void()> openStudioAction_;
    std::optional<DragStart> dragStart_;
    // The compositor moves or resizes the window for this gesture.
    bool systemDrag_ = false;
};

}  // namespace tolvi
