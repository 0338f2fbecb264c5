#include "ui/frame/view_layout.h"

#include <QPointer>
#include <algorithm>

namespace wendax {

CLayoutSplitter::CLayoutSplitter(int rows, int columns, QWidget* parent)
    : QSplitter(rows > 1 ? Qt::Vertical : Qt::Horizontal, parent),
      m_rows(std::max(1, rows)),
      m_columns(std::max(1, columns)),
      m_info(std::size_t(std::max(m_rows, m_columns)))
{
    setChildrenCollapsible(true);
    setHandleWidth(kHandleWidth);
    // A quiet bar between the light panes: a shade darker than their bottom rows.
    setStyleSheet(QStringLiteral("QSplitter::handle { background-color: #9ea2a7; }"));
    connect(this, &QSplitter::splitterMoved, this, &CLayoutSplitter::onMoved);
}

void CLayoutSplitter::setInfo(int index, int ideal, int minimum)
{
    if (index < 0 || std::size_t(index) >= m_info.size())
        return;
    m_info[std::size_t(index)] = {ideal, minimum};
}

int CLayoutSplitter::PaneExtent(int index) const
{
    const QList<int> s = sizes();
    return index >= 0 && index < s.size() ? s.at(index) : 0;
}

void CLayoutSplitter::RecalcLayout()
{
    const int panes = count();
    if (panes == 0)
        return;
    const int handles = handleWidth() * (panes - 1);
    const int total = std::max(0, (orientation() == Qt::Horizontal ? width() : height()) - handles);
    int left = total;
    QList<int> s;
    for (int i = 0; i < panes; ++i) {
        if (i == panes - 1) {
            s.append(left);
            break;
        }
        const SInfo& info = m_info[std::size_t(i)];
        int extent = info.ideal < info.minimum ? 0 : info.ideal;
        if (m_sizeRule)
            extent = m_sizeRule(i, extent, total);
        extent = std::clamp(extent, 0, left);
        s.append(extent);
        left -= extent;
    }
    m_applying = true;
    setSizes(s);
    m_applying = false;
}

void CLayoutSplitter::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    RecalcLayout();
}

void CLayoutSplitter::onMoved(int, int)
{
    if (m_applying)
        return;
    const QList<int> s = sizes();
    for (int i = 0; i + 1 < s.size(); ++i)
        m_info[std::size_t(i)].ideal = s.at(i);
}

std::unique_ptr<CVisualObject> CVisualObject::Splitter(int id, const QString& title, int rows, int columns)
{
    std::unique_ptr<CVisualObject> o(new CVisualObject);
    o->m_id = id;
    o->m_title = title;
    o->m_isSplitter = true;
    o->m_rows = rows;
    o->m_columns = columns;
    return o;
}

std::unique_ptr<CVisualObject> CVisualObject::NestedSplitter(int id, int row, int column, int rows, int columns)
{
    auto o = Splitter(id, {}, rows, columns);
    o->m_row = row;
    o->m_column = column;
    return o;
}

std::unique_ptr<CVisualObject> CVisualObject::View(int id, int row, int column, ViewFactory factory, QSize size)
{
    std::unique_ptr<CVisualObject> o(new CVisualObject);
    o->m_id = id;
    o->m_row = row;
    o->m_column = column;
    o->m_factory = std::move(factory);
    o->m_size = size;
    return o;
}

CLayoutSplitter* CVisualObject::GetSplitter() const
{
    return m_isSplitter ? static_cast<CLayoutSplitter*>(m_window) : nullptr;
}

CVisualFramework::~CVisualFramework()
{
    Destroy();
}

bool CVisualFramework::Add(std::unique_ptr<CVisualObject> root)
{
    if (m_root || !root)
        return false;
    m_root = root.get();
    m_objects.push_back(std::move(root));
    return true;
}

bool CVisualFramework::Add(CVisualObject* parent, std::unique_ptr<CVisualObject> child)
{
    const bool ours = std::any_of(m_objects.begin(), m_objects.end(), [&](const auto& o) { return o.get() == parent; });
    if (!ours || !child || !parent->m_isSplitter)
        return false;
    child->m_parent = parent;
    parent->m_children.push_back(child.get());
    m_objects.push_back(std::move(child));
    return true;
}

QWidget* CVisualFramework::Create(QWidget* frame)
{
    if (!m_root || !m_root->m_isSplitter)
        return nullptr;
    auto* root = new CLayoutSplitter(m_root->m_rows, m_root->m_columns, frame);
    root->setObjectName(m_root->m_title);
    m_root->m_window = root;
    createChildren(m_root);
    return root;
}

void CVisualFramework::createChildren(CVisualObject* object)
{
    auto* splitter = object->GetSplitter();
    // Panes in row-major order, whatever order the children were added in.
    std::vector<CVisualObject*> children = object->m_children;
    std::stable_sort(children.begin(), children.end(), [&](const CVisualObject* a, const CVisualObject* b) {
        return a->m_row * object->m_columns + a->m_column < b->m_row * object->m_columns + b->m_column;
    });
    for (CVisualObject* child : children) {
        QWidget* window = nullptr;
        if (child->m_isSplitter) {
            window = new CLayoutSplitter(child->m_rows, child->m_columns, splitter);
        } else {
            window = child->m_factory ? child->m_factory(splitter) : nullptr;
            if (!window)
                continue;
            // A view's initial size is its row's and column's first ideal size.
            if (child->m_size.isValid()) {
                window->resize(child->m_size);
                if (splitter->orientation() == Qt::Vertical)
                    splitter->SetRowInfo(child->m_row, child->m_size.height(), 0);
                else
                    splitter->SetColumnInfo(child->m_column, child->m_size.width(), 0);
            }
        }
        window->setProperty("wendaxLayoutId", child->m_id);
        splitter->addWidget(window);
        splitter->setStretchFactor(splitter->indexOf(window), 0);
        child->m_window = window;
        if (child->m_isSplitter)
            createChildren(child);
    }
    // The last pane takes what the others leave.
    if (splitter->count() > 0)
        splitter->setStretchFactor(splitter->count() - 1, 1);
}

void CVisualFramework::Destroy()
{
    if (m_root && m_root->m_window) {
        // Deleting the root splitter deletes every pane inside it.
        QPointer<QWidget> root = m_root->m_window;
        for (const auto& o : m_objects)
            o->m_window = nullptr;
        delete root.data();
    }
    m_objects.clear();
    m_root = nullptr;
}

CVisualObject* CVisualFramework::Find(int id) const
{
    for (const auto& o : m_objects)
        if (o->m_id == id)
            return o.get();
    return nullptr;
}

QWidget* CVisualFramework::GetWindow(int id) const
{
    const CVisualObject* o = Find(id);
    return o ? o->m_window : nullptr;
}

} // namespace wendax
