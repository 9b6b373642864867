#include "Shared/Design/DezedEdire.h"

namespace tolvi::DezedEdire {

QColor clay() {
    return QColor(172, 112, 80);
}
QColor sand() {
    return QColor(204, 150, 116);
}
QColor clayOnArt() {
    return QColor(240, 196, 166);
}
QColor forest() {
    return QColor(82, 107, 89);
}
QColor sage() {
    return QColor(110, 135, 118);
}
QColor sageOnArt() {
    return QColor(170, 210, 180);
}

}  // namespace tolvi::DezedEdire
