#pragma once

#include <QString>
#include <QTemporaryFile>
#include <memory>

// The backup tool's own folder for its temporary copies (freight-backup in the user's cache
// folder, open to the owner only). Every run holds a shared lock on it while it works; a run
// that finds no other alive first removes what killed runs left there, and what earlier
// versions of the tool left in the temporary folder.
class WorkFolder
{
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    static QString location();
    QString path() const { return m_path; }
    // An empty "<purpose>-XXXXXX.part", removed with the object.
    std::unique_ptr<QTemporaryFile> newFile(const QString &purpose) const;
    // Earlier versions made their copy beside the backup file ("<file>.XXXXXX.part").
    void removeEarlierLeftoversBeside(const QString &file) const;

private:
    void removeLeftovers() const;

    QString m_path;
    int m_lock = -1;
    bool m_alone = false; // no other run was alive when this one started
};
