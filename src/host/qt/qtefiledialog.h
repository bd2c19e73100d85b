#pragma once

#include <QFileDialog>
#include <QString>

class QTETaviko;

// The dialog of File > Open: device programs first, any file on request (data files run
// through their association). It starts in the device's current directory when the virtual
// root is set up, else in the given folder.
class QTEFileDialog : public QFileDialog {
    Q_OBJECT
public:
    QTEFileDialog(QTETaviko* parent, const QString& fallbackFolder);

    // The chosen host path; empty until a file was accepted.
    const QString& getSelectFileName() const { return selectFileName; }

public Q_SLOTS:
    void accept() override;

private:
    QString selectFileName;
};
