#pragma once
// The About box: the program's version and build date and a legal notice,
// drawn over the About picture, with a link to the maker's website.

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QPushButton;

namespace wendax {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // "Version: <version>\nBuild: <build date as Mmm dd yyyy>".
    static QString VersionText();
    static QString LegalNotice();
    static QString WebAddress();

    QLabel* linkLabel() const { return m_link; }
    QPushButton* okButton() const { return m_ok; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_picture;
    QLabel* m_link = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace wendax
