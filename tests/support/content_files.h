// content_files.h - files the content-screen tests make under the test root:
// pictures, PDFs drawn with QPdfWriter (one encrypted by qpdf, one without
// pages), the mount table with its sticks, and a driver for the file
// explorer that taps a file as a user does.
#ifndef TAVOLIN_CONTENT_FILES_H
#define TAVOLIN_CONTENT_FILES_H

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QListView>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

#include "ctavoprinter.h"
#include "fake_print_server.h"
#include "fileexplorer.h"
#include "modal_driver.h"
#include "page_select_dialog.h"
#include "tavo_path.h"

// The file-system path of a logical one, its folder created.
inline QString MadePath(const QString& logical)
{
    const QString fs = tavo::path(logical);
    QDir().mkpath(QFileInfo(fs).absolutePath());
    return fs;
}

inline bool WriteBytes(const QString& logical, const QByteArray& bytes)
{
    QFile f(MadePath(logical));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A GIF of one green pixel (Qt writes no GIF): a two-colour table, then the
// codes clear, colour 0, end in three bits each.
inline QByteArray OneGreenPixelGif()
{
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00"
                      "\x00\xff\x00\xff\xff\xff"
                      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                      "\x02\x02\x44\x01\x00;",
                      35);
}

inline bool WritePicture(const QString& logical, const QImage& image, const char* format = nullptr)
{
    return image.save(MadePath(logical), format);
}

// A 601 x 3 PNG at `logical` whose pixels tell where they stand (red x mod
// 256, green 80 a row, blue 7): rows of an odd width, which a print pads.
inline bool WriteWidePicture(const QString& logical)
{
    QImage picture(601, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 601; ++x)
            picture.setPixelColor(x, y, QColor(x % 256, y * 80, 7));
    return WritePicture(logical, picture, "png");
}

// Printer settings in the link's mirror, each a value of its own, that a
// picture's print header carries: quality 0x24, cut option 2, media type 1,
// paper material 5, layout 1.
inline void SetHeaderSettings()
{
    g_PtrCtrl->EditMirror([](CTavoMirror& m) {
        m.m_PrinterSettings.Quality = 0x24;
        m.m_PrinterSettings.CutOption = 2;
        m.m_PrinterSettings.MediaType = 1;
        m.m_PrinterSettings.PaperMaterial = 5;
        m.m_PrinterSettings.Layout = 1;
    });
}

// A PDF of `pages` pages (A4 unless told) at 72 points per inch. Page i
// (from 0) has a black frame 20 points inside its edges and a filled black square of 100 points at (50 + 150 i, 50), so
// a picture shows which page it is.
inline bool WritePdf(const QString& logical, int pages, const QPageSize& size = QPageSize(QPageSize::A4))
{
    QPdfWriter writer(MadePath(logical));
    writer.setPageSize(size);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.setPen(QPen(Qt::black, 8));
        const QSize points = size.sizePoints();
        painter.drawRect(QRect(20, 20, points.width() - 40, points.height() - 40));
        painter.fillRect(QRect(50 + 150 * i, 50, 100, 100), Qt::black);
    }
    return painter.end();
}

// A copy of the PDF `plain` that needs the user password "secret".
inline bool WriteEncryptedPdf(const QString& logical, const QString& plain)
{
    const int rc = QProcess::execute(QStringLiteral("qpdf"), {"--encrypt", "secret", "owner", "256", "--",
                                                              tavo::path(plain), MadePath(logical)});
    return rc == 0 && QFile::exists(tavo::path(logical));
}

// A well-formed PDF whose page tree is empty.
inline bool WritePdfWithoutPages(const QString& logical)
{
    QByteArray pdf("%PDF-1.4\n");
    QList<int> offsets;
    auto object = [&](const char* text) {
        offsets << pdf.size();
        pdf += text;
    };
    object("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    object("2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n");
    const int xref = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return WriteBytes(logical, pdf);
}

// "/etc/mtab" with these lines; each "/run/media/..." mount point named in
// them is created as a folder.
inline bool WriteMountTable(const QStringList& lines)
{
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() > 1 && fields[1].startsWith(QLatin1String("/run/media/")))
            QDir().mkpath(tavo::path(fields[1]));
    }
    return WriteBytes(QStringLiteral("/etc/mtab"), lines.join(QLatin1Char('\n')).toLocal8Bit() + '\n');
}

inline QString StickLine(const QString& device, const QString& mount)
{
    return QStringLiteral("/dev/%1 %2 vfat rw,relatime 0 0").arg(device, mount);
}

// The explorer's first rebuild has run (its roots are listed).
inline bool WaitForRoots(QWidget* explorer, int count)
{
    QComboBox* combo = explorer->findChild<QComboBox*>(QStringLiteral("comboBox"));
    return WaitUntil([&] { return combo->count() == count; });
}

// The names the explorer's list shows, once it shows `expected` of them.
inline QStringList ListedNames(QWidget* explorer, int expected)
{
    QListView* list = explorer->findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    WaitUntil([&] {
        names.clear();
        const QAbstractItemModel* model = list->model();
        if (model == nullptr)
            return false;
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            names << model->index(row, 0, root).data().toString();
        return names.size() == expected;
    });
    names.sort();
    return names;
}

// Taps the entry `name` of a view (the list or the folder tree) once it is
// there; false when it never shows.
inline bool TapEntry(QWidget* explorer, const char* view, const QString& name)
{
    QAbstractItemView* items = explorer->findChild<QAbstractItemView*>(QString::fromLatin1(view));
    QModelIndex entry;
    const bool shown = WaitUntil([&] {
        const QAbstractItemModel* model = items->model();
        if (model == nullptr)
            return false;
        const QModelIndex root = items->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            if (model->index(row, 0, root).data().toString() == name) {
                entry = model->index(row, 0, root);
                return !items->visualRect(entry).isEmpty();
            }
        }
        return false;
    });
    if (!shown)
        return false;
    QTest::mouseClick(items->viewport(), Qt::LeftButton, Qt::NoModifier, items->visualRect(entry).center());
    return true;
}

inline void ClickButton(QWidget* dialog, const char* name)
{
    dialog->findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

// Clicks a screen's load button and, in the file explorer it opens, taps
// `name` in the list of the first root the explorer shows (the first stick,
// or the storage when there is none) once `roots` roots are listed, then
// Open. `chooser` runs on the page chooser if the screen opens one. True when
// the explorer was driven.
inline bool LoadThroughExplorer(QPushButton* load, const QString& name, int roots,
                                std::function<void(page_select_dialog*)> chooser = nullptr,
                                QString* message = nullptr)
{
    bool driven = false;
    // The box's watcher is stopped once the load is over: a load that shows
    // no box must not leave it to answer a later one into `message`.
    auto boxWatcher = std::make_shared<QPointer<QTimer>>();
    OnModal<fileexplorer>([&driven, name, roots, chooser, message, boxWatcher](fileexplorer* explorer) {
        if (WaitForRoots(explorer, roots) && TapEntry(explorer, "listView", name))
            driven = true;
        if (chooser)
            OnModal<page_select_dialog>(chooser);
        // A file that gives no picture is answered with a box: its text.
        if (message != nullptr) {
            *boxWatcher = OnModal<QMessageBox>([message](QMessageBox* box) {
                *message = box->text();
                box->button(QMessageBox::Ok)->click();
            });
        }
        ClickButton(explorer, driven ? "pushButton" : "pushButton_2");
    });
    load->click();
    StopWatching(*boxWatcher);
    return driven;
}

#endif  // TAVOLIN_CONTENT_FILES_H
