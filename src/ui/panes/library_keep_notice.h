#pragma once
// The quiet notice above the play list when a card put in holds emergency
// recordings or drives with an event that are not kept yet: what and how
// many, a button that keeps them, and one that puts the notice away.

#include <QWidget>

class QLabel;
class QPushButton;

namespace wendax {

class CLibraryKeepNotice : public QWidget {
    Q_OBJECT
public:
    explicit CLibraryKeepNotice(QWidget* parent = nullptr);

    void SetCounts(int emergency, int eventDrives);
    QString Text() const;
    QPushButton* KeepButton() const { return m_keep; }
    QPushButton* DismissButton() const { return m_dismiss; }

    static constexpr int kHeight = 30;

signals:
    void keepRequested();
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_text = nullptr;
    QPushButton* m_keep = nullptr;
    QPushButton* m_dismiss = nullptr;
};

} // namespace wendax
