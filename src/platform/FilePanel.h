#pragma once

// Open and save panels. Run modally (runModal) or as a sheet on a window
// (beginSheetModalForWindow). The result is OK or Cancel; after OK the chosen
// paths are in paths() / path().
//
// Panels are handles: copies share one panel.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

class SavePanel {
public:
    static constexpr int Cancel = 0;  // the platform's modal response codes
    static constexpr int OK = 1;

    enum class Kind { Save, Open };

    SavePanel();
    Kind kind() const;

    QString title() const;
    void setTitle(const QString &title);
    QString prompt() const;            // the default button's text (empty: the standard one)
    void setPrompt(const QString &prompt);
    QString message() const;
    void setMessage(const QString &message);
    QString directory() const;         // the folder the panel starts in
    void setDirectory(const QString &path);
    QString nameFieldStringValue() const;  // the proposed name (save panels)
    void setNameFieldStringValue(const QString &name);
    // Extensions without the dot, matched case-insensitively; empty: any file.
    QStringList allowedFileTypes() const;
    void setAllowedFileTypes(const QStringList &extensions);
    bool canCreateDirectories() const;
    void setCanCreateDirectories(bool can);
    bool canSelectHiddenExtension() const;
    void setCanSelectHiddenExtension(bool can);

    // The user's choice after OK (absolute paths). A save panel's path always
    // carries one of the allowed extensions.
    QStringList paths() const;
    QString path() const;  // the first of paths(), or empty

    int runModal();
    void beginSheetModalForWindow(QWidget *window, std::function<void(int)> completion);

    // For presenters: records the chosen paths (a save panel's path gets an
    // allowed extension when it has none of them).
    void setChosenPaths(const QStringList &paths);

    friend bool operator==(const SavePanel &a, const SavePanel &b) { return a.d == b.d; }

protected:
    friend class OpenPanel;
    explicit SavePanel(Kind kind);
    struct State;
    std::shared_ptr<State> d;
};

class OpenPanel : public SavePanel {
public:
    OpenPanel();
    // A SavePanel handle that is an open panel seen as one.
    static OpenPanel fromPanel(const SavePanel &panel);

    bool canChooseFiles() const;       // default true
    void setCanChooseFiles(bool can);
    bool canChooseDirectories() const; // default false
    void setCanChooseDirectories(bool can);
    bool allowsMultipleSelection() const;
    void setAllowsMultipleSelection(bool allows);
    bool resolvesAliases() const;      // default true: symbolic links are followed
    void setResolvesAliases(bool resolves);

private:
    explicit OpenPanel(std::shared_ptr<State> state);
};
