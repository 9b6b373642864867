#include "Linux/Shell/StudioWindow.h"

#include <QEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScrollArea>
#include <QToolBar>

#include "Core/AppLanguage.h"
#include "Linux/Shell/MenuCommands.h"
#include "Shared/Design/ScreenFit.h"
#include "Shared/Engine/TolviModel.h"

namespace tolvi {

namespace {

// The content in a scroll area that shows no frame and asks for the content's
// own size: where the work area is smaller than the content's minimum, the
// window takes what there is and the content scrolls.
class ContentScroll : public QScrollArea {
public:
    explicit ContentScroll(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setBackgroundRole(QPalette::Base);
    }
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
};

}  // namespace

StudioWindow::StudioWindow(TolviModel& model, StudioView::Services services, MenuCommands& commands,
                           QWidget* parent)
    : QMainWindow(parent), model_(model) {
    setContextMenuPolicy(Qt::PreventContextMenu);
    auto* scroll = new ContentScroll(this);
    view_ = new StudioView(model, std::move(services), scroll);
    scroll->setWidget(view_);
    setCentralWidget(scroll);
    addToolBar(Qt::TopToolBarArea, view_->toolBar());
    setMenuBar(commands.makeMenuBar(this));
    commands.attach(this);
    view_->orderBarFocus();
    retitle();
    applySizeLimits();
    resize(StudioView::kFirstSize + chrome_);
    // Taken when the window first becomes active.
    if (QWidget* first = view_->firstFocus()) first->setFocus(Qt::OtherFocusReason);
    connect(&model_, &TolviModel::languageChanged, this, &StudioWindow::retitle);
}

void StudioWindow::retitle() {
    setWindowTitle(vorodudov::appText(QStringLiteral("Tolvi")));
}

void StudioWindow::applySizeLimits() {
    // The bars' heights, from their own hints: the content keeps its limits.
    const QSize chrome = layout()->totalSizeHint() - centralWidget()->sizeHint();
    if (chrome == chrome_) return;
    chrome_ = chrome;
    ScreenFit::setMinimumWithin(this, StudioView::kMinimumSize + chrome_);
    setMaximumSize(StudioView::kMaximumSize + chrome_);
}

bool StudioWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::LayoutRequest) applySizeLimits();
    return handled;
}

}  // namespace tolvi
