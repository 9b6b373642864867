// Draws the covers of the sounds that ship, and their small previews:
//
//     cmake --build <build> --target tolvi_cover_art
//     <build>/assets/tolvi_cover_art assets
//
// writes covers/<name>.jpg (600 x 600) and previews/<name>.jpg (48 x 48) for
// the three ambiences and the default cover. Only shapes and gradients with a
// fixed-seed generator, so every run draws the same pictures.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr int kSide = 600;
constexpr int kPreview = 48;

// A small generator of our own, so the pictures never change with a library.
class Random {
public:
    explicit Random(quint64 seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    double uniform(double low = 0, double high = 1) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + (high - low) * double(state_ >> 11) / double(1ULL << 53);
    }

private:
    quint64 state_;
};

QColor rgb(unsigned v, int alpha = 255) {
    return QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff, alpha);
}

void waves(QPainter& p) {
    QLinearGradient sky(0, 0, 0, kSide);
    sky.setColorAt(0.0, rgb(0x1d3b53));
    sky.setColorAt(0.42, rgb(0xd98e6a));
    sky.setColorAt(0.5, rgb(0xf2c27b));
    sky.setColorAt(0.52, rgb(0x2f6f86));
    sky.setColorAt(1.0, rgb(0x0c2a3a));
    p.fillRect(0, 0, kSide, kSide, sky);
    QRadialGradient sun(300, 300, 90);
    sun.setColorAt(0, rgb(0xffe3a3, 255));
    sun.setColorAt(0.6, rgb(0xffc97a, 200));
    sun.setColorAt(1, rgb(0xffc97a, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(300, 300), 90, 90);
    // Bands of swell towards the shore.
    for (int band = 0; band < 9; ++band) {
        const double base = 330 + band * 32.0 + band * band * 1.5;
        const double amp = 5 + band * 2.2;
        const double phase = band * 0.9;
        QPainterPath path(QPointF(0, kSide));
        for (int x = 0; x <= kSide; x += 6) {
            path.lineTo(x, base + amp * std::sin(x / (40.0 + band * 6) + phase));
        }
        path.lineTo(kSide, kSide);
        path.closeSubpath();
        QLinearGradient water(0, base - amp, 0, kSide);
        water.setColorAt(0, rgb(band % 2 ? 0x3f8ea3 : 0x2a6a80, 150));
        water.setColorAt(1, rgb(0x0b2535, 230));
        p.setBrush(water);
        p.drawPath(path);
        // The foam on its crest.
        QPainterPath crest;
        for (int x = 0; x <= kSide; x += 6) {
            const QPointF point(x, base + amp * std::sin(x / (40.0 + band * 6) + phase));
            x == 0 ? crest.moveTo(point) : crest.lineTo(point);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(rgb(0xf4efe4, 60 + band * 10), 1.5 + band * 0.35));
        p.drawPath(crest);
        p.setPen(Qt::NoPen);
    }
}

void rain(QPainter& p) {
    QLinearGradient sky(0, 0, kSide * 0.3, kSide);
    sky.setColorAt(0, rgb(0x24303d));
    sky.setColorAt(1, rgb(0x4d6275));
    p.fillRect(0, 0, kSide, kSide, sky);
    Random random(23);
    p.setPen(Qt::NoPen);
    // Lights of a street seen through a wet window.
    const unsigned lights[] = {0xe9b872, 0x8fb3c9, 0xd98e6a, 0xc7d3c0};
    for (int i = 0; i < 26; ++i) {
        const QPointF centre(random.uniform(0, kSide), random.uniform(kSide * 0.35, kSide));
        const double radius = random.uniform(18, 70);
        QRadialGradient glow(centre, radius);
        const unsigned colour = lights[i % 4];
        glow.setColorAt(0, rgb(colour, int(random.uniform(50, 120))));
        glow.setColorAt(1, rgb(colour, 0));
        p.setBrush(glow);
        p.drawEllipse(centre, radius, radius);
    }
    // Streaks of rain.
    for (int i = 0; i < 420; ++i) {
        const double x = random.uniform(-60, kSide);
        const double y = random.uniform(-40, kSide);
        const double length = random.uniform(14, 46);
        p.setPen(QPen(rgb(0xdfe8ef, int(random.uniform(25, 90))), random.uniform(0.6, 1.6)));
        p.drawLine(QPointF(x, y), QPointF(x + length * 0.28, y + length));
    }
    // Drops resting on the glass.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 70; ++i) {
        const QPointF c(random.uniform(0, kSide), random.uniform(0, kSide));
        const double r = random.uniform(2, 7);
        QRadialGradient drop(c - QPointF(r * 0.3, r * 0.3), r * 1.2);
        drop.setColorAt(0, rgb(0xffffff, 150));
        drop.setColorAt(1, rgb(0x9fb4c4, 30));
        p.setBrush(drop);
        p.drawEllipse(c, r, r * 1.15);
    }
}

void fire(QPainter& p) {
    QLinearGradient night(0, 0, 0, kSide);
    night.setColorAt(0, rgb(0x120a08));
    night.setColorAt(1, rgb(0x2e140b));
    p.fillRect(0, 0, kSide, kSide, night);
    QRadialGradient glow(300, 470, 330);
    glow.setColorAt(0, rgb(0xf08a24, 200));
    glow.setColorAt(0.5, rgb(0xa8401a, 90));
    glow.setColorAt(1, rgb(0x2e140b, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRect(0, 0, kSide, kSide);
    // Tongues of flame, back to front.
    struct Tongue {
        double x, width, height;
        unsigned colour;
        int alpha;
    };
    const Tongue tongues[] = {
        {300, 250, 360, 0x9c2a16, 220}, {220, 150, 250, 0xc2401b, 220},
        {385, 160, 280, 0xc2401b, 220}, {300, 190, 300, 0xe8691f, 230},
        {250, 110, 200, 0xf39a2c, 235}, {345, 115, 215, 0xf39a2c, 235},
        {300, 120, 190, 0xffc75a, 240}, {300, 60, 110, 0xfff0b8, 245},
    };
    for (const Tongue& t : tongues) {
        const double bottom = 500;
        QPainterPath flame(QPointF(t.x - t.width / 2, bottom));
        flame.cubicTo(QPointF(t.x - t.width / 2, bottom - t.height * 0.45),
                      QPointF(t.x - t.width * 0.05, bottom - t.height * 0.55),
                      QPointF(t.x + t.width * 0.08, bottom - t.height));
        flame.cubicTo(QPointF(t.x + t.width * 0.2, bottom - t.height * 0.6),
                      QPointF(t.x + t.width / 2, bottom - t.height * 0.4),
                      QPointF(t.x + t.width / 2, bottom));
        flame.closeSubpath();
        p.setBrush(rgb(t.colour, t.alpha));
        p.drawPath(flame);
    }
    // Logs.
    p.setBrush(rgb(0x3b2216));
    p.save();
    p.translate(300, 520);
    p.rotate(-12);
    p.drawRoundedRect(QRectF(-190, -18, 380, 36), 18, 18);
    p.rotate(24);
    p.drawRoundedRect(QRectF(-190, -18, 380, 36), 18, 18);
    p.restore();
    // Embers rising.
    Random random(37);
    for (int i = 0; i < 60; ++i) {
        const QPointF c(300 + random.uniform(-170, 170), random.uniform(40, 330));
        const double r = random.uniform(1.0, 3.2);
        p.setBrush(rgb(i % 3 ? 0xffb347 : 0xfff0b8, int(random.uniform(90, 230))));
        p.drawEllipse(c, r, r);
    }
}

// The cover of a track that has none: the sand, clay and sage of Tolvi.
void standard(QPainter& p) {
    QLinearGradient sand(0, 0, kSide, kSide);
    sand.setColorAt(0, rgb(0xf1e6d3));
    sand.setColorAt(1, rgb(0xe2d1b6));
    p.fillRect(0, 0, kSide, kSide, sand);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0x7f9c82, 210));
    p.drawEllipse(QPointF(390, 360), 170, 170);
    p.setBrush(rgb(0xc8714c, 220));
    p.drawEllipse(QPointF(230, 250), 130, 130);
    p.setBrush(Qt::NoBrush);
    for (int ring = 0; ring < 5; ++ring) {
        p.setPen(QPen(rgb(0x5b4636, 70 - ring * 10), 2.0));
        const double r = 60 + ring * 34;
        p.drawArc(QRectF(300 - r, 300 - r, 2 * r, 2 * r), (30 + ring * 20) * 16, 200 * 16);
    }
}

bool save(const QImage& image, const QString& path, int quality) {
    QImageWriter writer(path, "jpg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(true);
    if (!writer.write(image)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ASSETS_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    assets.mkpath("covers");
    assets.mkpath("previews");
    const struct {
        const char* name;
        std::function<void(QPainter&)> draw;
    } covers[] = {{"waves", waves}, {"rain", rain}, {"fire", fire}, {"cma-93234", standard}};
    for (const auto& cover : covers) {
        QImage image(kSide, kSide, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        cover.draw(painter);
        painter.end();
        const QString name = QString::fromLatin1(cover.name) + ".jpg";
        const QImage preview =
            image.scaled(kPreview, kPreview, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!save(image, assets.filePath("covers/" + name), 88) ||
            !save(preview, assets.filePath("previews/" + name), 80)) {
            return 1;
        }
    }
    return 0;
}
