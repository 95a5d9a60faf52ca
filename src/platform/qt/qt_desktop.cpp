#include "platform/qt/qt_desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTime>
#include <QWidget>

namespace pelmorand {
namespace {

QString from_bytes(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

bool starts_with_ignoring_case(const QString& text, const char* prefix) {
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

}  // namespace

std::optional<QUrl> browser_url(const std::string& text) {
    QString address = from_bytes(text).trimmed();
    for (const QChar c : address) {
        if (c.category() == QChar::Other_Control) {
            return std::nullopt;
        }
    }
    if (starts_with_ignoring_case(address, "www.")) {
        address.prepend(QLatin1String("http://"));
    }
    if (!starts_with_ignoring_case(address, "http://") &&
        !starts_with_ignoring_case(address, "https://")) {
        return std::nullopt;
    }
    QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

QStringList qt_name_filters(const std::string& filter) {
    const QStringList fields = from_bytes(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i < fields.size(); i += 2) {
        const QString description = fields[i].trimmed();
        QStringList patterns;
        if (i + 1 < fields.size()) {
            for (const QString& pattern : fields[i + 1].split(QLatin1Char(';'))) {
                if (!pattern.trimmed().isEmpty()) {
                    patterns << pattern.trimmed();
                }
            }
        }
        if (description.isEmpty() && patterns.isEmpty()) {
            continue;
        }
        if (patterns.isEmpty()) {
            patterns << QStringLiteral("*");
        }
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

QString message_text(const std::string& text) {
    QString shown = from_bytes(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QtDesktop::QtDesktop(std::unique_ptr<X11Input> input)
    : input_(std::move(input)),
      start_seconds_since_midnight_(QTime::currentTime().msecsSinceStartOfDay() / 1000.0),
      start_(std::chrono::steady_clock::now()) {}

bool QtDesktop::open_url(const std::string& url) {
    const std::optional<QUrl> address = browser_url(url);
    if (!address) {
        return false;
    }
    // Qt starts the desktop's opener (xdg-open) directly with the address as one argument.
    return QDesktopServices::openUrl(*address);
}

// Counted from a steady clock, so a change of the wall clock or midnight never makes it jump.
double QtDesktop::clock_seconds() {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    return start_seconds_since_midnight_ + elapsed.count();
}

void QtDesktop::beep() {
    QApplication::beep();
}

void QtDesktop::message_box(const std::string& text, const std::string& title) {
    QMessageBox box(QMessageBox::NoIcon, from_bytes(title), message_text(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // a file name is never read as markup
    box.exec();
}

std::string QtDesktop::open_file_dialog(const std::string& filter) {
    const QStringList filters = qt_name_filters(filter);
    QString selected = filters.isEmpty() ? QString() : filters.first();
    const QString chosen =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                     filters.join(QLatin1String(";;")), &selected);
    return QFile::encodeName(chosen).toStdString();
}

std::string QtDesktop::program_folder() {
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

}  // namespace pelmorand
