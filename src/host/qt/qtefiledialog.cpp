/*
 * Starts the file dialog in a folder chosen when it is built, and keeps the chosen path once it is
 * accepted.
 */
#include "host/qt/qtefiledialog.h"

#include "directory/unixdirectory.h"
#include "host/qt/qtetaviko.h"

#include <string>

QTEFileDialog::QTEFileDialog(QTETaviko* parent, const QString& fallbackFolder)
    : QFileDialog(parent, tr("Open a device program")) {
    setObjectName(QStringLiteral("Velmo executable file"));
    setModal(true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters({tr("Device programs (*.exf *.EXF)"), tr("All files (*)")});
    QString folder = fallbackFolder;
    UnixDirectory* local = parent->getMachine().getLocalDirectory();
    if (local != nullptr && local->isSetupDirectory()) {
        std::string current;
        local->getdir(current);
        folder = QString::fromLocal8Bit(current.c_str());
    }
    if (!folder.isEmpty()) {
        setDirectory(folder);
    }
}

void QTEFileDialog::accept() {
    const QStringList chosen = selectedFiles();
    QFileDialog::accept();
    // The base class may leave the dialog open, for instance when a folder was entered or the file
    // does not exist, so the result is checked before the path is kept.
    if (result() == QDialog::Accepted && !chosen.isEmpty()) {
        selectFileName = chosen.first();
    }
}
