#include "desktop/linux/qt_desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/data_folder.h"

namespace pelmorand {
namespace {

QString from_bytes(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::optional<QUrl> browser_url(const WebAddress& address) {
    // The rule's address is already fully encoded ASCII: parsed strictly, Qt keeps it as it is
    // and hands it to the opener in this form (it splits the opener's command line at blanks and
    // quotes, and the address holds none).
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(address.text()), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

QStringList qt_name_filters(const std::vector<FileFilter>& filters) {
    QStringList out;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.patterns) {
            patterns << from_bytes(pattern);
        }
        if (patterns.isEmpty()) {
            patterns << QStringLiteral("*");
        }
        out << from_bytes(filter.description) + QStringLiteral(" (") +
                   patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

QString message_text(const std::string& text) {
    QString shown = from_bytes(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

bool QtBrowser::open(const WebAddress& address) {
    const std::optional<QUrl> url = browser_url(address);
    if (!url) {
        return false;
    }
    return QDesktopServices::openUrl(*url);
}

void QtSound::beep() {
    QApplication::beep();
}

void QtDialogs::message_box(const std::string& text, const std::string& title) {
    QMessageBox box(QMessageBox::NoIcon, from_bytes(title), message_text(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // a file name is never read as markup
    box.exec();
}

std::string QtDialogs::open_file(const std::vector<FileFilter>& filters) {
    const QStringList names = qt_name_filters(filters);
    QString selected = names.isEmpty() ? QString() : names.first();
    const QString chosen =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                     names.join(QLatin1String(";;")), &selected);
    return QFile::encodeName(chosen).toStdString();
}

std::string QtProgramFiles::program_folder() {
    // An installed program finds its files in <prefix>/share/pelmorand instead of beside it.
    return program_files_folder(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
}

}  // namespace pelmorand
