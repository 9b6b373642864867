#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <array>
#include <zlib.h>

// Cover files as someone else's music folder or store could hold them, made
// at test time: a compressed SVG under a ".jpg" name and progressive JPEGs
// with any number of empty scans, written byte by byte after Qt's own.
namespace tolvi::test::hostile {

// The CRC-32 that gzip keeps of its content.
inline quint32 crc32(QByteArrayView bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char byte : bytes) c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// `data` as a gzip file: qCompress's deflate stream between gzip's own header
// and trailer.
inline QByteArray gzip(const QByteArray& data) {
    const QByteArray zlib = qCompress(data, 9);  // 4 bytes of length, 2 of header, ..., 4 of Adler
    QByteArray out("\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\xFF", 10);
    out += zlib.mid(6, zlib.size() - 10);
    const quint32 crc = crc32(data);
    const auto size = quint32(data.size());
    for (int i = 0; i < 4; ++i) out += char((crc >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) out += char((size >> (8 * i)) & 0xFF);
    return out;
}

// An SVG of one red square `side` px wide; `copies` more squares make it
// larger inflated (and larger still parsed).
inline QByteArray svg(int side, int copies = 0) {
    QByteArray text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      QByteArray::number(side) + "\" height=\"" + QByteArray::number(side) +
                      "\"><rect width=\"100%\" height=\"100%\" fill=\"red\"/>";
    text.reserve(text.size() + qsizetype(copies) * 40 + 8);
    for (int i = 0; i < copies; ++i) text += "<rect x=\"1\" y=\"1\" width=\"1\" height=\"1\"/>";
    return text + "</svg>";
}

// A picture that is not flat, so a JPEG of it has real scans.
inline QImage pattern(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            row[x] = qRgb((x * 7) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF);
    }
    return image;
}

// A progressive JPEG of `side` px as Qt writes it, with `extraScans` empty
// scans before its end marker: each is a scan header of the first component
// and one byte of coded data, which the decoder walks over the whole picture.
inline QByteArray progressiveJpeg(int side, int extraScans = 0) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(90);
    writer.write(pattern(side));
    if (extraScans <= 0 || !bytes.endsWith("\xFF\xD9")) return bytes;
    static const QByteArray scan = QByteArray::fromHex("FFDA000801010000000100");
    QByteArray out = bytes.left(bytes.size() - 2);
    out.reserve(out.size() + qsizetype(extraScans) * scan.size() + 2);
    for (int i = 0; i < extraScans; ++i) out += scan;
    return out + "\xFF\xD9";
}

// A PNG of `side` × `side` in one flat colour at 16 bits a channel (colour
// type 0 grey, 2 RGB, 6 RGBA), its rows deflated one at a time, so a picture
// of hundreds of megabytes decoded is made in a few hundred kilobytes.
inline QByteArray flatPng16(quint32 side, quint8 colour) {
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        const QByteArray body = QByteArray(type, 4) + data;
        QByteArray crc(4, '\0');
        qToBigEndian(crc32(body), crc.data());
        return out + body + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian(side, header.data());
    qToBigEndian(side, header.data() + 4);
    header[8] = 16;
    header[9] = char(colour);
    const int channels = colour == 0 ? 1 : colour == 2 ? 3 : 4;
    QByteArray row(1 + qsizetype(side) * channels * 2, '\x5a');
    row[0] = 0;  // no filter
    z_stream z{};
    deflateInit(&z, 6);
    QByteArray deflated;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (quint32 y = 0; y < side; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            deflated.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) +
           chunk("IEND", {});
}

}  // namespace tolvi::test::hostile
