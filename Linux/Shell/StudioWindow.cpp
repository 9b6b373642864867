#include "Linux/Shell/StudioWindow.h"

#include <QEvent>
#include <QLayout>
#include <QMenuBar>
#include <QToolBar>

#include "Core/AppLanguage.h"
#include "Linux/Shell/MenuCommands.h"
#include "Shared/Engine/TolviModel.h"

namespace tolvi {

StudioWindow::StudioWindow(TolviModel& model, StudioView::Services services, MenuCommands& commands,
                           QWidget* parent)
    : QMainWindow(parent), model_(model) {
    setContextMenuPolicy(Qt::PreventContextMenu);
    view_ = new StudioView(model, std::move(services), this);
    setCentralWidget(view_);
    addToolBar(Qt::TopToolBarArea, view_->toolBar());
    setMenuBar(commands.makeMenuBar(this));
    commands.attach(this);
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
    const QSize chrome = layout()->totalSizeHint() - view_->sizeHint();
    if (chrome == chrome_) return;
    chrome_ = chrome;
    setMinimumSize(StudioView::kMinimumSize + chrome_);
    setMaximumSize(StudioView::kMaximumSize + chrome_);
}

bool StudioWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::LayoutRequest) applySizeLimits();
    return handled;
}

}  // namespace tolvi
