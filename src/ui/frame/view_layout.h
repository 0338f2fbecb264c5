#pragma once
// The view-layout kit: the main window's client area as nested splitters with
// a view in each pane. Layout objects carry numeric ids; children are added
// under their parents, all windows are created at once inside the frame, and
// any object's window can be found by its id.
//
// CLayoutSplitter keeps the ideal and minimum size of each row or column as the
// frame sets them and lays its panes out from those on every recalculation and
// resize: a pane whose ideal size is below its minimum is collapsed to 0, the
// last pane takes what is left, and the first panes keep their size when the
// window is resized (unless the owner's size rule says otherwise). A drag by
// the user becomes the new ideal size.

#include <QSize>
#include <QSplitter>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace wendax {

inline constexpr int kHandleWidth = 5; // the splitters' bars

class CLayoutSplitter : public QSplitter {
    Q_OBJECT
public:
    CLayoutSplitter(int rows, int columns, QWidget* parent = nullptr);

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }

    // Ideal and minimum size of one row (2 rows x 1 column) or column
    // (1 row x 2 columns); applied by RecalcLayout.
    void SetRowInfo(int row, int ideal, int minimum) { setInfo(row, ideal, minimum); }
    void SetColumnInfo(int column, int ideal, int minimum) { setInfo(column, ideal, minimum); }
    // Current size of a row or column as laid out.
    int PaneExtent(int index) const;
    void RecalcLayout();
    // A rule over the laid-out size of each pane but the last: given the
    // pane, the size its ideal gives it and the splitter's extent, the size
    // it gets. The ideal sizes stay as they are, so the panes come back to
    // them when the rule allows it again.
    using SizeRule = std::function<int(int index, int extent, int total)>;
    void SetSizeRule(SizeRule rule) { m_sizeRule = std::move(rule); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SInfo {
        int ideal = 0;
        int minimum = 0;
    };
    void setInfo(int index, int ideal, int minimum);
    void onMoved(int pos, int index);

    int m_rows;
    int m_columns;
    std::vector<SInfo> m_info;
    bool m_applying = false;
    SizeRule m_sizeRule;
};

// One object of the layout: a splitter, or a view in pane (row, column) of its
// parent splitter.
class CVisualObject {
public:
    using ViewFactory = std::function<QWidget*(QWidget* parent)>;

    // A root splitter with a title.
    static std::unique_ptr<CVisualObject> Splitter(int id, const QString& title, int rows, int columns);
    // A splitter nested in pane (row, column) of its parent.
    static std::unique_ptr<CVisualObject> NestedSplitter(int id, int row, int column, int rows, int columns);
    // A view made by `factory` in pane (row, column) of its parent, with an initial size.
    static std::unique_ptr<CVisualObject> View(int id, int row, int column, ViewFactory factory, QSize size);

    int GetId() const { return m_id; }
    QWidget* GetWnd() const { return m_window; }
    CLayoutSplitter* GetSplitter() const;
    QString Title() const { return m_title; }

private:
    friend class CVisualFramework;
    CVisualObject() = default;

    int m_id = 0;
    QString m_title;
    bool m_isSplitter = false;
    int m_rows = 1, m_columns = 1;
    int m_row = 0, m_column = 0;
    ViewFactory m_factory;
    QSize m_size;
    CVisualObject* m_parent = nullptr;
    std::vector<CVisualObject*> m_children;
    QWidget* m_window = nullptr;
};

class CVisualFramework {
public:
    CVisualFramework() = default;
    ~CVisualFramework();
    CVisualFramework(const CVisualFramework&) = delete;
    CVisualFramework& operator=(const CVisualFramework&) = delete;

    // The root object; false when one is already set.
    bool Add(std::unique_ptr<CVisualObject> root);
    // A child under `parent` (already added); false when the parent is not ours.
    bool Add(CVisualObject* parent, std::unique_ptr<CVisualObject> child);
    // Creates every window, the root as a child of `frame`; the root's widget
    // is returned for the frame to place. Null when there is no root or it is
    // not a splitter.
    QWidget* Create(QWidget* frame);
    // Deletes the windows and forgets the objects.
    void Destroy();

    CVisualObject* Find(int id) const;
    QWidget* GetWindow(int id) const;
    const std::vector<std::unique_ptr<CVisualObject>>& Objects() const { return m_objects; }

private:
    void createChildren(CVisualObject* object);

    std::vector<std::unique_ptr<CVisualObject>> m_objects;
    CVisualObject* m_root = nullptr;
};

} // namespace wendax
