#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "platform/Status.h"

class QFont;

namespace zarn {

// The general utility object of the class library: the settings store, opening
// files and web addresses with the desktop's programs, folder and file-name
// helpers, text replacement and measuring, and telephone numbers for dialling
// links. Windows make their own instances; the program holds one
// AppUtilityClass (Globals.h).
//
// Settings live in an INI file of the configuration folder ("zarn.ini" unless
// the caller names another). When the machine file (paths::machineFile())
// holds [Zarn] UseRegistry=1 (any non-zero number), every setting lives in the
// per-user store paths::registryFile() instead, under the section name, and a
// blank value there answers the default as the registry did.
//
// Paths are accepted with "\" or "/" and answered with "/".
class UtilityClass {
public:
    UtilityClass();
    virtual ~UtilityClass();

    // --- settings -------------------------------------------------------
    // Reads the machine-wide switch that chooses the per-user store, and how
    // long a write waits for another station's lock ("Config", "BusyWait",
    // in milliseconds; kDefaultBusyTimeout when unset or not a number from 50
    // to 60000).
    void Init();
    QString GetSetting(const QString& section, const QString& entry, const QString& defaultValue = {},
                       const QString& iniFile = QStringLiteral("zarn.ini")) const;
    // Moves whenever the settings GetSetting reads from the file may have
    // changed: a reader that keeps values reads them again.
    uint64_t settingsRevision(const QString& iniFile = QStringLiteral("zarn.ini")) const;
    // False when the file cannot be written.
    bool PutSetting(const QString& section, const QString& entry, const QString& value,
                    const QString& iniFile = QStringLiteral("zarn.ini")) const;

    // --- files and addresses --------------------------------------------
    // Opens the file with the desktop's program for its type. useExtension: the
    // file's own extension decides the type even when fileType is given.
    virtual Level OpenFile(const QString& file, const QString& fileType, bool useExtension);
    // Asks to create a missing folder for a matter's documents.
    virtual void CreateDocumentFolder(const QString& folder);
    // The desktop entry registered for files with the extension type; empty
    // (after telling the user) when the type or its program is unknown.
    virtual QString GetFileTypeCommand(const QString& fileType);
    // Done when the file, expanded, exists; Failed otherwise.
    virtual Level CheckFileExists(const QString& file);
    virtual QString ExpandPath(const QString& path, const QString& defaultRoot, bool noDefault);
    virtual QString SelectFile(const QString& path, const QString& root);

    // An existing file, or a web address (http://, https://, mailto:, "www.").
    Level OpenDocument(const QString& fileOrAddress);

    // --- folders ----------------------------------------------------------
    // Creates the folder and its missing parents, parents first. NotAvailable
    // for a blank folder or one without a parent; Failed when the folder
    // cannot be made or already exists.
    Level CreateFolderTree(const QString& folder);

    // --- texts and names --------------------------------------------------
    static QString GetFileExtension(const QString& name);
    static QString RemoveFileExtension(const QString& name);
    static QString GetPathPart(const QString& name);
    static QString GetFileNamePart(const QString& name);
    // Every occurrence of find (ignoring case and its trailing blanks) becomes
    // replace; a replacement is never searched again.
    static QString ReplaceText(const QString& text, const QString& find, const QString& replace);

    // Width in pixels of the text without trailing blanks; style bits: any of
    // 700 bold, 4096 italic, 8192 underline, 16384 strike-out. 0 when there is
    // no font to measure with (no GUI application, no size).
    static int32_t GetTextWidth(const QString& text, const QString& fontName, int32_t style, double size);
    // Drops folders from the middle ("/.../") until the path fits maxWidth.
    static QString ShortenPath(const QString& path, const QString& fontName, int32_t style, int32_t maxWidth,
                               double size);
    // ShortenPath with a control's font and width.
    static QString ShortenPathForControl(const QFont& font, int32_t width, const QString& path);

    void SetMenuFont(const QString& name, double size, int32_t style);
    // The text, tabs by its width in the menu font, and the shortcut.
    QString FormatMenuItem(const QString& text, const QString& shortcut) const;

    // The number in international form for dialling ("07 1234-5678", "QLD" ->
    // "+617 1234 5678"); blank in, blank out.
    static QString FormatPhoneNumber(const QString& number, const QString& state);
    // "skype:" link of the number, made of its digits and "+" only; blank when
    // there is no number.
    static QString dialLink(const QString& number, const QString& state);

    // --- e-mail and downloads (framework/net does the work) ----------------
    // By SMTP with the "Sending Email" window. EMAILERRSTR is emptied when the
    // message went and holds the error text (for the caller's log) when not.
    Level SendEmail(const QString& to, const QString& cc, const QString& bcc, const QString& from,
                    const QString& replyTo, const QString& subject, const QString& body, const QString& attachments,
                    const QString& server, const QString& user, const QString& password, bool html, int port,
                    bool silent);
    // Through the user's own mail program.
    Level SendMapiEmail(const QString& recipient, const QString& subject, const QString& text,
                        const QString& attachments, bool sendDirectly);
    static Level MapiErrorText(long code);
    // progressSink: a bar of the caller's window (0..100) in place of the
    // "Retrieving File" window.
    Level DownloadFile(const QString& address, const QString& target, qint64 expectedSize = 0,
                       std::function<void(int percent)> progressSink = {});
    Level FetchUrl(const QString& address, QString& text);

    QString MENUFONTNAME;
    double MENUFONTSIZE = 0;
    int32_t MENUFONTSTYLE = 0;
    bool USEREGISTRY = false;
    QString EMAILERRSTR; // text of the last e-mail error

protected:
    // The file a bare INI name ("zarn.ini") stands for.
    static QString iniPath(const QString& iniFile);
};

} // namespace zarn
