#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/program_files.h"
#include "platform/sound.h"

namespace pelmorand {

// The capabilities of a Linux desktop that Qt provides. Each needs the QApplication to exist.

// Opens web addresses through Qt's URL opener, which starts xdg-open with the address as one
// argument; no shell is involved.
class QtBrowser final : public Browser {
public:
    bool open(const WebAddress& address) override;
};

// The toolkit's beep: an X bell.
class QtSound final : public Sound {
public:
    void beep() override;
};

class QtDialogs final : public Dialogs {
public:
    void message_box(const std::string& text, const std::string& title) override;
    std::string open_file(const std::vector<FileFilter>& filters) override;
};

// The folder of the running executable.
class QtProgramFiles final : public ProgramFiles {
public:
    std::string program_folder() override;
};

// The backend's last check before the browser: the links layer's web-address rule, then a URL
// that Qt can hand over. nullopt for anything the rule refuses.
std::optional<QUrl> browser_url(const WebAddress& address);

// The dialog's type list in Qt's form: "desc (*.a *.b)"; a filter without patterns lists "*".
QStringList qt_name_filters(const std::vector<FileFilter>& filters);

// A message as the box shows it: a lone CR, as in texts written for Windows, is a line break.
QString message_text(const std::string& text);

}  // namespace pelmorand
