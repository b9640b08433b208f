/*
 * Draws and drives a bar of folders: the headers up to the open folder stack at the top, the rest
 * stack at the bottom, and the space between shows the open folder's items or a child widget.
 * Geometry is computed on demand from the folder list, the open index, the scroll offset
 * m_nFirstItem and the small-icon flag, so painting and hit testing work from the same state. The
 * mouse handlers keep a small state machine of item pressed, dragging and arrow tracking, and
 * Escape cancels it. Timers step the scroll arrows, the selection blink and the folder-change
 * animation. Renames, moves, clicks and folder changes go out through Notify, and the owner's
 * return value decides whether an edit or a move takes effect.
 */
#include "ui/chrome/CGfxOutBarCtrl.h"

#include "state/SysParams.h"
#include "ui/chrome/CIconMenu.h"
#include "ui/chrome/COutBarEdit.h"
#include "ui/chrome/WinMenu.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <tuple>

namespace ulv {

namespace {

// Pixels between an item's icon and its caption, in small and in large icon view.
constexpr int kSmallTextGap = 4;
constexpr int kLargeTextGap = 3;
// Vertical space between consecutive items in each view, added after every item's height in
// GetItemRect.
constexpr int kSmallSpacing = 10;
constexpr int kLargeSpacing = 8;
// Inset of the first item from the top and left of the inside area.
constexpr int kItemOffset = 5;
// Repeat interval for a held scroll arrow, which is also the delay before the first repeated step.
constexpr int kArrowMs = 300;

QColor Col(COLORREF c)
{
    return ColorRefToQColor(c);
}

} // namespace

// m_crBackground is read from the global parameters once, at construction.
CGfxOutBarCtrl::CGfxOutBarCtrl(QWidget* parent)
    : QWidget(parent)
    , m_crBackground(g_sysParams.LeftBarColor())
    , m_font(LogFont(QStringLiteral("Arial Unicode MS"), -11, 500))
{
    setFont(m_font);
    // Tracking lets mouseMoveEvent run without a button held, which the hot header and hot item
    // highlights depend on.
    setMouseTracking(true);
    // Strong focus lets Escape reach keyPressEvent while a press or drag is in progress.
    setFocusPolicy(Qt::StrongFocus);
    m_arrowTimer.setInterval(kArrowMs);
    connect(&m_arrowTimer, &QTimer::timeout, this, &CGfxOutBarCtrl::OnArrowTimer);
    connect(&m_blinkTimer, &QTimer::timeout, this, &CGfxOutBarCtrl::OnBlinkTimer);
    connect(&m_animTimer, &QTimer::timeout, this, &CGfxOutBarCtrl::OnAnimTimer);
}

CGfxOutBarCtrl::~CGfxOutBarCtrl()
{
    // An open in-place edit would report its text from the focus change the
    // base destructor makes, after this part of the bar is gone.
    if (m_edit) {
        m_edit->Abandon();
        delete m_edit.data();
    }
}

COutBarEdit* CGfxOutBarCtrl::ActiveEdit() const
{
    return m_edit;
}

// The style argument is ignored. Without a parent the bar is not placed and false is returned.
bool CGfxOutBarCtrl::Create(unsigned /*style*/, const QRect& rect, QWidget* parent, int id, unsigned flags)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    m_id = id;
    m_dwFlags = flags;
    show();
    return true;
}

void CGfxOutBarCtrl::ModifyFlags(unsigned remove, unsigned add, bool recalcFrame)
{
    // Bits in remove are cleared before add is applied, so a bit named in both ends up set. For
    // example, flags 0b0110 with remove 0b0011 and add 0b0001 give 0b0101.
    m_dwFlags = (m_dwFlags & ~remove) | add;
    if (recalcFrame)
        updateGeometry();
    update();
}

long CGfxOutBarCtrl::Notify(int code, const OutBarNotify& note)
{
    // Without an owner to ask, the user's rename or move stands.
    return m_notify ? m_notify(code, note) : 1;
}

// The new folder goes last and does not change which folder is open. The returned index is its
// position.
int CGfxOutBarCtrl::AddFolder(const QString& name, long data)
{
    Folder f;
    f.name = name;
    f.data = data;
    m_folders.push_back(std::move(f));
    update();
    return GetFolderCount() - 1;
}

// The child is reparented into the bar. It is shown only when the new folder is the one
// GetSelFolder reports, for example the first folder added while the open index clamps to 0.
int CGfxOutBarCtrl::AddFolderBar(const QString& name, QWidget* child, long data)
{
    const int index = AddFolder(name, data);
    m_folders.back().child = child;
    if (child) {
        child->setParent(this);
        if (index == GetSelFolder()) {
            child->setGeometry(GetInsideRect());
            child->show();
        } else {
            child->hide();
        }
    }
    return index;
}

// An index outside 0 to the item count appends. The return value is where the item actually went,
// and -1 means there is no such folder.
int CGfxOutBarCtrl::InsertItem(int folder, int index, const QString& text, int image, long data)
{
    if (folder < 0 || folder >= GetFolderCount())
        return -1;
    auto& items = m_folders[size_t(folder)].items;
    if (index < 0 || index > int(items.size()))
        index = int(items.size());
    items.insert(items.begin() + index, Item{image, text, data});
    update();
    return index;
}

const CGfxOutBarCtrl::ImageList* CGfxOutBarCtrl::SetImageList(const ImageList* list, int kind)
{
    // Any kind other than fSmallIconList addresses the large list. The previous pointer is
    // returned so the caller can restore it.
    const ImageList*& slot = kind == fSmallIconList ? m_small : m_large;
    const ImageList* old = slot;
    slot = list;
    update();
    return old;
}

const CGfxOutBarCtrl::ImageList* CGfxOutBarCtrl::GetImageList(int kind) const
{
    return kind == fSmallIconList ? m_small : m_large;
}

// A folder's own list overrides the bar's list for that folder. Setting null makes ImageSize and
// DrawItem fall back to the bar's list.
const CGfxOutBarCtrl::ImageList* CGfxOutBarCtrl::SetFolderImageList(int folder, const ImageList* list, int kind)
{
    if (folder < 0 || folder >= GetFolderCount())
        return nullptr;
    Folder& f = m_folders[size_t(folder)];
    const ImageList*& slot = kind == fSmallIconList ? f.small : f.large;
    const ImageList* old = slot;
    slot = list;
    update();
    return old;
}

int CGfxOutBarCtrl::GetSelFolder() const
{
    // The bar starts with the second folder open; with fewer folders the
    // last one there is stands in.
    if (m_folders.empty())
        return -1;
    // For example, an open index of 1 with only one folder reports folder 0.
    return std::clamp(m_nSelFolder, 0, GetFolderCount() - 1);
}

// GetSelFolder returns -1 when there are no folders, which gives null here. The item accessors
// below go through Open, so they work on the open folder only.
const CGfxOutBarCtrl::Folder* CGfxOutBarCtrl::Open() const
{
    const int s = GetSelFolder();
    return s < 0 ? nullptr : &m_folders[size_t(s)];
}

CGfxOutBarCtrl::Folder* CGfxOutBarCtrl::Open()
{
    const int s = GetSelFolder();
    return s < 0 ? nullptr : &m_folders[size_t(s)];
}

int CGfxOutBarCtrl::GetItemCount() const
{
    const Folder* f = Open();
    return f ? int(f->items.size()) : 0;
}

QWidget* CGfxOutBarCtrl::GetFolderChild(int index) const
{
    // A negative index means the open folder.
    if (index < 0)
        index = GetSelFolder();
    if (index < 0 || index >= GetFolderCount())
        return nullptr;
    return m_folders[size_t(index)].child;
}

long CGfxOutBarCtrl::GetFolderData(int index) const
{
    if (index < 0)
        index = GetSelFolder();
    if (index < 0 || index >= GetFolderCount())
        return 0;
    return m_folders[size_t(index)].data;
}

QString CGfxOutBarCtrl::GetFolderText(int index) const
{
    if (index < 0 || index >= GetFolderCount())
        return {};
    return m_folders[size_t(index)].name;
}

QString CGfxOutBarCtrl::GetItemText(int index) const
{
    const Folder* f = Open();
    if (!f || index < 0 || index >= int(f->items.size()))
        return {};
    return f->items[size_t(index)].text;
}

long CGfxOutBarCtrl::GetItemData(int index) const
{
    const Folder* f = Open();
    if (!f || index < 0 || index >= int(f->items.size()))
        return 0;
    return f->items[size_t(index)].data;
}

int CGfxOutBarCtrl::GetItemImage(int index) const
{
    const Folder* f = Open();
    if (!f || index < 0 || index >= int(f->items.size()))
        return 0;
    return f->items[size_t(index)].image;
}

void CGfxOutBarCtrl::SetItemData(int index, long data)
{
    Folder* f = Open();
    if (f && index >= 0 && index < int(f->items.size()))
        f->items[size_t(index)].data = data;
}

void CGfxOutBarCtrl::SetItemImage(int index, int image)
{
    Folder* f = Open();
    if (f && index >= 0 && index < int(f->items.size())) {
        f->items[size_t(index)].image = image;
        update();
    }
}

void CGfxOutBarCtrl::SetSmallIconView(bool small)
{
    // The scroll offset is reset even when the view does not change.
    m_nFirstItem = 0;
    if (small == IsSmallIconView())
        return;
    m_dwFlags = small ? (m_dwFlags | fSmallIcon) : (m_dwFlags & ~fSmallIcon);
    update();
}

// ---- Geometry

QRect CGfxOutBarCtrl::GetFolderRect(int index) const
{
    // Headers up to and including the open folder stack from the top, each starting one pixel
    // higher so their borders overlap. Later headers stack from the bottom edge. With four folders
    // and folder 1 open, header 0 starts at -1, header 1 at kHeaderHeight - 1, header 2 at
    // height() - 2 * kHeaderHeight and header 3 at height() - kHeaderHeight.
    const int n = GetFolderCount();
    const int s = GetSelFolder();
    const int h = kHeaderHeight;
    if (index < 0 || index >= n)
        return {};
    if (index <= s)
        return QRect(0, index * h - 1, width(), h);
    return QRect(0, height() - h * (n - index), width(), h);
}

// Without folders the whole widget is inside. Otherwise the area runs from the open header's
// bottom to the first lower header. With four folders and folder 1 open, top is 2 * kHeaderHeight
// - 1 and bottom is height() - 2 * kHeaderHeight. A widget that is too short gives height 0, never
// a negative height.
QRect CGfxOutBarCtrl::GetInsideRect() const
{
    const int n = GetFolderCount();
    if (n == 0)
        return rect();
    const int s = GetSelFolder();
    const int top = (s + 1) * kHeaderHeight - 1;
    const int bottom = height() - (n - s - 1) * kHeaderHeight;
    return QRect(0, top, width(), std::max(0, bottom - top));
}

// Every image in a list is taken to have the size of the list's first image. No list, or an empty
// one, gives an empty size.
QSize CGfxOutBarCtrl::ImageSize(const Folder& f) const
{
    const bool small = IsSmallIconView();
    const ImageList* list = small ? (f.small ? f.small : m_small) : (f.large ? f.large : m_large);
    if (!list || list->empty())
        return {};
    return list->front().size();
}

QSize CGfxOutBarCtrl::ItemSize(int index) const
{
    const Folder* f = Open();
    if (!f || index < 0 || index >= int(f->items.size()))
        return {};
    const QSize image = ImageSize(*f);
    const QFontMetrics fm(m_font);
    const QString& text = f->items[size_t(index)].text;
    // Small view puts a one-line caption beside the icon, and the row is as tall as the taller of
    // the two.
    if (IsSmallIconView()) {
        const QSize caption(fm.horizontalAdvance(text), fm.height());
        return {caption.width() + kSmallTextGap + image.width(), std::max(caption.height(), image.height())};
    }
    // Large view wraps the caption to the inside width below the icon and adds 8 pixels plus the
    // text gap. The 10000-pixel tall box only keeps the wrap from being clipped, and the width of
    // at least 1 avoids a zero-width layout.
    const QRect caption = fm.boundingRect(
        QRect(0, 0, std::max(1, GetInsideRect().width()), 10000), Qt::AlignHCenter | Qt::TextWordWrap, text);
    return {std::max(caption.width(), image.width()), 8 + kLargeTextGap + caption.height() + image.height()};
}

// Positions are not cached. y starts at the first item's place, moves up by every item scrolled
// past and down by every item before index. With m_nFirstItem 2, item 2 lands at inside.top() +
// kItemOffset, because the two loops cancel out for items 0 and 1.
QRect CGfxOutBarCtrl::GetItemRect(int index) const
{
    const QRect inside = GetInsideRect();
    const int spacing = IsSmallIconView() ? kSmallSpacing : kLargeSpacing;
    int y = inside.top() + kItemOffset;
    for (int i = 0; i < m_nFirstItem; ++i)
        y -= ItemSize(i).height() + spacing;
    for (int i = 0; i < index; ++i)
        y += ItemSize(i).height() + spacing;
    const QSize size = ItemSize(index);
    if (IsSmallIconView())
        return QRect(inside.left() + kItemOffset, y, size.width(), size.height());
    // Large items span the inside width minus the offset on both sides, but HitTest narrows large
    // items to their icon and caption.
    return QRect(inside.left() + kItemOffset, y, inside.width() - 2 * kItemOffset, size.height());
}

// Writes only the rects asked for, and nothing when no folder exists, so the caller's rects then
// stay default-constructed.
void CGfxOutBarCtrl::GetIconRect(int index, QRect* image, QRect* caption) const
{
    const Folder* f = Open();
    if (!f)
        return;
    const QRect item = GetItemRect(index);
    const QSize img = ImageSize(*f);
    const QRect inside = GetInsideRect();
    if (IsSmallIconView()) {
        // Small view: the icon sits 2 pixels in and is centred vertically in the row. The caption
        // starts after the gap and takes the rest of the row width.
        const QRect ir(item.left() + 2, item.top() + (item.height() - img.height()) / 2, img.width(), img.height());
        if (image)
            *image = ir;
        if (caption)
            *caption = QRect(ir.right() + 1 + kSmallTextGap, item.top(),
                std::max(0, item.width() - img.width() - kSmallTextGap + 2), item.height());
        return;
    }
    // Large view: the icon is centred across the inside area at the row's top. The caption fills
    // the full inside width from below the icon down to the row's bottom.
    const QRect ir(inside.center().x() - img.width() / 2, item.top(), img.width(), img.height());
    if (image)
        *image = ir;
    if (caption)
        *caption = QRect(inside.left(), ir.bottom() + 1 + kLargeTextGap, inside.width(),
            std::max(0, item.bottom() - ir.bottom() - kLargeTextGap));
}

// Walks from the first shown item and stops at the first one whose top lies below the inside area.
// -1 means none fits, and lastCut reports whether the last item counted reaches past the bottom.
int CGfxOutBarCtrl::LastVisibleItem(bool* lastCut) const
{
    const QRect inside = GetInsideRect();
    int last = -1;
    if (lastCut)
        *lastCut = false;
    for (int i = m_nFirstItem; i < GetItemCount(); ++i) {
        const QRect r = GetItemRect(i);
        if (r.top() > inside.bottom())
            break;
        last = i;
        if (lastCut)
            *lastCut = r.bottom() > inside.bottom();
    }
    return last;
}

void CGfxOutBarCtrl::UpdateArrows()
{
    const Folder* f = Open();
    const QRect inside = GetInsideRect();
    // Arrow buttons are square, with the system's vertical scroll bar width as their side.
    const int sx = GetSystemMetrics(SM_CXVSCROLL);
    m_bUpArrow = m_bDownArrow = false;
    // A folder showing a child widget gets no arrows, and both flags are already false at this
    // point.
    if (!f || f->child)
        return;
    bool cut = false;
    const int last = LastVisibleItem(&cut);
    m_bUpArrow = m_nFirstItem > 0;
    // The down arrow shows while items lie below the last visible one or that item is cut off. So
    // scrolling can bring a partly hidden last item fully into view.
    m_bDownArrow = GetItemCount() > 0 && (last < GetItemCount() - 1 || cut);
    m_rcUpArrow = QRect(inside.right() + 1 - sx - 5, inside.top() + 5, sx, sx);
    m_rcDownArrow = QRect(inside.right() + 1 - sx - 5, inside.bottom() + 1 - sx - 5, sx, sx);
}

int CGfxOutBarCtrl::HitTest(const QPoint& point, int* index) const
{
    // Arrow rects depend on size and scroll position, so they are refreshed before testing. The
    // tests then run in priority order: arrows first, then headers, then items.
    const_cast<CGfxOutBarCtrl*>(this)->UpdateArrows();
    if (index)
        *index = -1;
    if (m_bUpArrow && m_rcUpArrow.contains(point))
        return htUpScroll;
    if (m_bDownArrow && m_rcDownArrow.contains(point))
        return htDownScroll;
    for (int i = 0; i < GetFolderCount(); ++i) {
        if (GetFolderRect(i).contains(point)) {
            if (index)
                *index = i;
            return htFolder;
        }
    }
    const QRect inside = GetInsideRect();
    const Folder* f = Open();
    if (!f || f->child || !inside.contains(point))
        return htNothing;
    const int last = LastVisibleItem(nullptr);
    for (int i = m_nFirstItem; i <= last; ++i) {
        QRect image, caption;
        GetIconRect(i, &image, &caption);
        // Small items are hit anywhere on their row. Large items are hit only on the icon or the
        // caption, so the empty sides of a large row hit nothing.
        const bool on = IsSmallIconView() ? GetItemRect(i).contains(point)
                                          : (image.contains(point) || caption.contains(point));
        if (on) {
            if (index)
                *index = i;
            return htItem;
        }
    }
    return htNothing;
}

// ---- Folders and items

void CGfxOutBarCtrl::SetSelFolder(int index)
{
    if (index < 0 || index >= GetFolderCount())
        return;
    const int old = GetSelFolder();
    // The child of the folder being left is hidden before anything moves.
    if (QWidget* child = GetFolderChild(old))
        child->hide();
    // Animation needs the flag, a non-negative tick count, a visible bar and an actual change of
    // folder.
    const bool animate = index != old && (m_dwFlags & fAnimation) && m_nAnimationTickCount >= 0 && isVisible();
    if (animate) {
        // The old content is grabbed before m_nSelFolder changes, because the inside area moves
        // with the open index.
        m_animOld = grab(GetInsideRect());
        m_animFrom = GetInsideRect().top();
    }
    m_nSelFolder = index;
    // Scroll, selection and hot item belong to one folder, so they start over in the new one.
    m_nFirstItem = 0;
    m_nSelItem = -1;
    m_nHotItem = -1;
    if (QWidget* child = GetFolderChild(index)) {
        child->setGeometry(GetInsideRect());
        child->show();
    }
    if (animate) {
        m_animTo = GetInsideRect().top();
        m_animStep = 0;
        // A tick count of 0 still runs the timer, at 1 ms.
        m_animTimer.start(std::max(1, m_nAnimationTickCount));
    }
    // The owner is told even when the same folder is selected again.
    Notify(NM_FOLDERCHANGE, OutBarNotify{index, {}, -1, -1});
    update();
}

void CGfxOutBarCtrl::OnAnimTimer()
{
    // The boundary between old and new content moves one header per step.
    ++m_animStep;
    // The run ends once the steps cover both the boundary's travel and the whole inside height. A
    // boundary moving two headers over an inside area ten headers high stops after twelve steps,
    // and the grabbed pixmap is then released.
    if (m_animStep * kHeaderHeight >= std::abs(m_animTo - m_animFrom) + GetInsideRect().height()) {
        m_animTimer.stop();
        m_animOld = QPixmap();
    }
    update();
}

void CGfxOutBarCtrl::RemoveFolder(int index)
{
    if (index < 0 || index >= GetFolderCount())
        return;
    if (m_bConfirmFolderDeletion
        && QMessageBox::question(this, QStringLiteral("提示信息..."), QStringLiteral("您确认要删除该目录吗(Y/N)?"),
               QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;
    // The open index is read before the erase so it can be shifted to follow the list.
    const int open = GetSelFolder();
    if (QWidget* child = m_folders[size_t(index)].child)
        child->close();
    m_folders.erase(m_folders.begin() + index);
    // An open folder after the removed one moves down one place. Removing the open folder itself
    // opens the one before it, and removing an open folder 0 opens the new folder 0. For example,
    // with folders 0 to 3, folder 2 open and folder 1 removed, index 1 is open afterwards and
    // holds the same folder.
    int s = open >= index ? open - 1 : open;
    if (s < 0 && !m_folders.empty())
        s = 0;
    // Set before SetSelFolder, so that call sees the same index as old and new. It still re-places
    // the child at the new inside area, resets the item state and notifies the owner, but it does
    // not animate.
    m_nSelFolder = s;
    if (s >= 0) {
        const unsigned flags = m_dwFlags;
        // Animation is switched off only for this call, and the caller's flags are then restored
        // unchanged.
        m_dwFlags &= ~fAnimation;
        SetSelFolder(s);
        m_dwFlags = flags;
    }
    update();
}

void CGfxOutBarCtrl::RemoveItem(int index)
{
    Folder* f = Open();
    if (!f || index < 0 || index >= int(f->items.size()))
        return;
    f->items.erase(f->items.begin() + index);
    // The selection keeps pointing at the same item. Removing the selected item clears the
    // selection, and removing one above it shifts it up by one.
    if (m_nSelItem == index)
        m_nSelItem = -1;
    else if (m_nSelItem > index)
        --m_nSelItem;
    update();
}

void CGfxOutBarCtrl::MoveItem(int from, int to)
{
    Folder* f = Open();
    if (!f || from < 0 || from >= int(f->items.size()))
        return;
    // to is an insertion point counted before the move. With A B C D, moving 0 to 3 (before D)
    // gives B C A D, and moving 0 to 4 (after the end) gives B C D A.
    if (to > from)
        --to; // the item leaves its place first
    to = std::clamp(to, 0, int(f->items.size()) - 1);
    Item moved = f->items[size_t(from)];
    f->items.erase(f->items.begin() + from);
    f->items.insert(f->items.begin() + to, moved);
    m_nSelItem = -1;
}

// m_edit records the open edit, which ActiveEdit returns and the destructor abandons.
void CGfxOutBarCtrl::SetEditGeometry(COutBarEdit* edit, const QRect& r)
{
    edit->setGeometry(r);
    edit->show();
    edit->setFocus();
    edit->selectAll();
    m_edit = edit;
}

void CGfxOutBarCtrl::StartFolderRename(int index)
{
    if (index < 0 || index >= GetFolderCount())
        return;
    auto* edit = new COutBarEdit(this, COutBarEdit::kFolder, index, 0);
    edit->setText(m_folders[size_t(index)].name);
    // The edit sits 2 pixels inside the header's frame.
    SetEditGeometry(edit, GetFolderRect(index).adjusted(2, 2, -2, -2));
}

void CGfxOutBarCtrl::StartItemRename(int index)
{
    if (index < 0 || index >= GetItemCount())
        return;
    QRect image, caption;
    GetIconRect(index, &image, &caption);
    const QFontMetrics fm(m_font);
    QRect r;
    int grow = 0;
    // Small view centres the edit on the caption, 6 pixels taller than a line and at least 20
    // wide, and passes grow 1. Large view spans the inside width minus 5 pixels on each side, 5
    // pixels taller than the caption.
    if (IsSmallIconView()) {
        grow = 1;
        r = QRect(caption.left(), caption.top() + (caption.height() - fm.height()) / 2 - 3,
            std::max(caption.width(), 20), fm.height() + 6);
    } else {
        const QRect inside = GetInsideRect();
        r = QRect(inside.left() + 5, caption.top(), inside.width() - 10, caption.height() + 5);
    }
    auto* edit = new COutBarEdit(this, COutBarEdit::kItem, index, grow);
    edit->setText(GetItemText(index));
    SetEditGeometry(edit, r);
}

void CGfxOutBarCtrl::OnEditEnd(COutBarEdit* edit)
{
    // The index is checked again against the current counts, because folders or items may have
    // changed while the edit was open. A non-zero answer from the owner decides whether the new
    // text is kept.
    const OutBarNotify note{edit->m_iIndex, edit->text(), GetSelFolder(), -1};
    if (edit->m_iType == COutBarEdit::kFolder) {
        if (note.index < GetFolderCount() && Notify(NM_OB_ONGROUPENDEDIT, note))
            m_folders[size_t(note.index)].name = note.text;
    } else {
        Folder* f = Open();
        if (f && note.index < int(f->items.size()) && Notify(NM_OB_ONLABELENDEDIT, note))
            f->items[size_t(note.index)].text = note.text;
    }
    update();
}

// A positive interval starts the blink of the selected item. Zero or less stops it.
void CGfxOutBarCtrl::SetAnimSelHighlight(int intervalMs)
{
    m_nAnimSelInterval = intervalMs;
    if (intervalMs > 0)
        m_blinkTimer.start(intervalMs);
    else
        m_blinkTimer.stop();
}

void CGfxOutBarCtrl::OnBlinkTimer()
{
    if (m_nSelItem < 0)
        return;
    // The step runs from 0 to 10, then -1, then back to 0, a cycle of twelve ticks. DrawItem
    // shifts the icon only on steps 0 to 3. Without a selection the counter stands still.
    if (++m_nAnimSelStep > 10)
        m_nAnimSelStep = -1;
    update(GetInsideRect());
}

// ---- Painting

void CGfxOutBarCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Folder* f = Open();
    const QRect inside = GetInsideRect();
    // A child widget covers the inside area, so the background is filled only where items are
    // drawn or where no folder exists.
    if (!f || !f->child)
        p.fillRect(inside, Col(m_crBackground));
    PaintHeaders(p);
    if (!f)
        return;
    if (!f->child) {
        // Arrows are refreshed before drawing so their rects match the current size and scroll.
        UpdateArrows();
        PaintContent(p, GetSelFolder(), inside);
    }
    if (!m_animOld.isNull()) {
        // The old content gives way one header height per step.
        const int shown = std::max(0, m_animOld.height() - m_animStep * kHeaderHeight);
        if (m_animTo < m_animFrom) // the boundary moves up: old content leaves upwards
            p.drawPixmap(QPoint(0, inside.top()), m_animOld, QRect(0, m_animOld.height() - shown, m_animOld.width(), shown));
        else
            p.drawPixmap(QPoint(0, inside.bottom() + 1 - shown), m_animOld, QRect(0, 0, m_animOld.width(), shown));
    }
}

void CGfxOutBarCtrl::PaintHeaders(QPainter& p)
{
    p.setFont(m_font);
    for (int i = 0; i < GetFolderCount(); ++i) {
        const QRect r = GetFolderRect(i);
        // Each header gets a shadow line across its top, then the face below it. The hot header
        // gets the dark frame in place of the highlight edge.
        p.setPen(Col(kShadow));
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        const QRect frame = r.adjusted(0, 1, 0, 0);
        p.fillRect(frame, QColor(SysRgb(COLOR_BTNFACE)));
        if (i == m_nHotFolder)
            Draw3dRect(p, frame, kDarkFrame, kShadow);
        else
            Draw3dRect(p, frame, GetSysColor(COLOR_BTNHIGHLIGHT), kShadow);
        p.setPen(Qt::black);
        p.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, m_folders[size_t(i)].name);
    }
}

void CGfxOutBarCtrl::PaintContent(QPainter& p, int folder, const QRect& inside)
{
    p.save();
    // Items and arrows are clipped to the inside area, so a partly visible last item does not
    // spill over the lower headers. save and restore keep this clip away from the animation, which
    // is drawn afterwards.
    p.setClipRect(inside);
    const int last = LastVisibleItem(nullptr);
    for (int i = m_nFirstItem; i <= last; ++i)
        DrawItem(p, folder, i);
    // The arrow buttons are drawn after the items, on top of them. A pressed button is drawn
    // sunken, with its triangle shifted one pixel down and right.
    for (const auto& [shown, rect, pressed, up] :
        {std::tuple{m_bUpArrow, m_rcUpArrow, m_bUpPressed, true},
            std::tuple{m_bDownArrow, m_rcDownArrow, m_bDownPressed, false}}) {
        if (!shown)
            continue;
        DrawEdge(p, rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        const QPoint c = rect.center() + (pressed ? QPoint(1, 1) : QPoint());
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        QPolygon arrow;
        if (up)
            arrow << QPoint(c.x() - 3, c.y() + 2) << QPoint(c.x() + 3, c.y() + 2) << QPoint(c.x(), c.y() - 1);
        else
            arrow << QPoint(c.x() - 3, c.y() - 1) << QPoint(c.x() + 3, c.y() - 1) << QPoint(c.x(), c.y() + 2);
        p.drawPolygon(arrow);
        p.setBrush(Qt::NoBrush);
    }
    if (m_bDragging)
        DrawDropMarker(p);
    p.restore();
}

void CGfxOutBarCtrl::DrawItem(QPainter& p, int folder, int index)
{
    // Called only for indices from m_nFirstItem to LastVisibleItem of the open folder, so both
    // lookups stay in range.
    const Folder& f = m_folders[size_t(folder)];
    const Item& item = f.items[size_t(index)];
    QRect image, caption;
    GetIconRect(index, &image, &caption);
    const bool small = IsSmallIconView();
    const ImageList* list = small ? (f.small ? f.small : m_small) : (f.large ? f.large : m_large);
    QPoint shift;
    // The blink offset applies only while the blink timer runs. The step cycle is set by
    // OnBlinkTimer.
    if (index == m_nSelItem && m_blinkTimer.isActive()) {
        static const QPoint steps[4] = {{-1, 1}, {0, 0}, {1, 1}, {0, 0}};
        if (m_nAnimSelStep >= 0 && m_nAnimSelStep <= 3)
            shift = steps[m_nAnimSelStep];
    }
    // An image index outside the list draws no icon, only the caption.
    if (list && item.image >= 0 && item.image < int(list->size()))
        p.drawPixmap(image.topLeft() + shift, (*list)[size_t(item.image)]);
    p.setPen(Col(m_crText));
    p.setFont(m_font);
    if (small)
        p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
    else
        p.drawText(caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, item.text);
    const QRect frame = image.adjusted(-1, -1, 1, 1);
    // The selection frame needs fSelHighlight. The hot frame is drawn inverted, as if pressed,
    // while the mouse button holds this item.
    if (index == m_nSelItem && (m_dwFlags & fSelHighlight))
        Draw3dRect(p, frame, kDarkFrame, kFace);
    if (index == m_nHotItem && folder == GetSelFolder()) {
        if (m_bItemPressed && index == m_nPressedItem)
            Draw3dRect(p, frame, kDarkFrame, GetSysColor(COLOR_BTNHIGHLIGHT));
        else
            Draw3dRect(p, frame, GetSysColor(COLOR_BTNHIGHLIGHT), kDarkFrame);
    }
}

void CGfxOutBarCtrl::DrawDropMarker(QPainter& p) const
{
    if (m_nDropTarget < 0)
        return;
    const QRect inside = GetInsideRect();
    int y;
    // A target equal to the item count marks the place below the last item, and 0 marks the place
    // above the first. Any other index marks the gap above that item, which lies further up in
    // large view (13 pixels) than in small view (5).
    if (m_nDropTarget >= GetItemCount())
        y = GetItemRect(GetItemCount() - 1).bottom() + 6;
    else if (m_nDropTarget == 0)
        y = GetItemRect(0).top() - 2;
    else
        y = GetItemRect(m_nDropTarget).top() - (IsSmallIconView() ? 5 : 13);
    p.setPen(QPen(Qt::black, 1));
    const int left = inside.left() + 2;
    const int right = inside.right() - 2;
    p.drawLine(left, y, right, y);
    // Short ticks 6, 4 and 2 pixels long (i from 1 to 3, and i 4 gives a single dot) sit below the
    // line when an item follows and above it when one precedes.
    const bool below = m_nDropTarget < GetItemCount();
    const bool above = m_nDropTarget > 0;
    for (int i = 1; i <= 4; ++i) {
        const int len = 8 - 2 * i;
        if (below) {
            p.drawLine(left, y + i, left + len, y + i);
            p.drawLine(right - len, y + i, right, y + i);
        }
        if (above) {
            p.drawLine(left, y - i, left + len, y - i);
            p.drawLine(right - len, y - i, right, y - i);
        }
    }
}

// ---- Mouse

void CGfxOutBarCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    int index = -1;
    const int hit = HitTest(pos, &index);
    // While an item is held, leaving it with fDragItems set starts a drag. The drag stays on until
    // release or Escape.
    if (m_bItemPressed) {
        const bool onPressed = hit == htItem && index == m_nPressedItem;
        if (!onPressed && (m_dwFlags & fDragItems))
            m_bDragging = true;
        if (m_bDragging) {
            int target = -1;
            // The drop target is the item under the pointer, or the item count when the pointer is
            // inside the area below the last item. Anywhere else gives -1 and the forbidden
            // cursor.
            if (hit == htItem) {
                target = index;
            } else if (GetInsideRect().contains(pos) && GetItemCount() > 0
                && pos.y() > GetItemRect(GetItemCount() - 1).bottom()) {
                target = GetItemCount();
            }
            m_nDropTarget = target;
            setCursor(target >= 0 ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        }
        // The held item looks hot only while the pointer is back on it.
        m_nHotItem = onPressed ? m_nPressedItem : -1;
        update();
        return;
    }
    if (m_nArrowTracking != htNothing) {
        // The held arrow looks pressed only while the pointer is on it, and OnArrowTimer skips its
        // step in the meantime.
        const bool on = hit == m_nArrowTracking;
        (m_nArrowTracking == htUpScroll ? m_bUpPressed : m_bDownPressed) = on;
        update();
        return;
    }
    const int hotFolder = hit == htFolder ? index : -1;
    const int hotItem = hit == htItem ? index : -1;
    // Repaints only when the hot header or hot item changes, not on every move.
    if (hotFolder != m_nHotFolder || hotItem != m_nHotItem) {
        m_nHotFolder = hotFolder;
        m_nHotItem = hotItem;
        update();
    }
    if (hit == htFolder)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

// The hot header or item is cleared by the leave event: no timer asks where
// the pointer is while it rests.
void CGfxOutBarCtrl::leaveEvent(QEvent*)
{
    // A held item or arrow keeps its state when the pointer leaves, so dragging or tracking can go
    // on when it returns.
    if (m_bItemPressed || m_nArrowTracking != htNothing)
        return;
    m_nHotFolder = m_nHotItem = -1;
    unsetCursor();
    update();
}

void CGfxOutBarCtrl::mousePressEvent(QMouseEvent* event)
{
    // Focus is taken for any button, so Escape can cancel what the left button starts.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    int index = -1;
    const int hit = HitTest(event->position().toPoint(), &index);
    if (hit == htUpScroll || hit == htDownScroll) {
        m_nArrowTracking = hit;
        (hit == htUpScroll ? m_bUpPressed : m_bDownPressed) = true;
        // The first repeat comes after kArrowMs. A click released before that still scrolls once,
        // through mouseReleaseEvent.
        m_arrowTimer.start();
        update();
    } else if (hit == htItem) {
        // A press only records the item. Selection or a drop waits for the release.
        m_bItemPressed = true;
        m_bDragging = false;
        m_nPressedItem = index;
        m_nHotItem = index;
        m_nDropTarget = -1;
        update();
    }
}

void CGfxOutBarCtrl::OnArrowTimer()
{
    const bool down = m_nArrowTracking == htDownScroll;
    const bool pressed = down ? m_bDownPressed : m_bUpPressed;
    if (!pressed)
        return;
    UpdateArrows();
    // Scrolling down stops once the down arrow disappears, which is when the last item is fully
    // shown. Scrolling up stops at the first item.
    if (down && m_bDownArrow)
        ++m_nFirstItem;
    else if (!down && m_nFirstItem > 0)
        --m_nFirstItem;
    update();
}

void CGfxOutBarCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    int index = -1;
    const int hit = HitTest(pos, &index);
    if (m_nArrowTracking != htNothing) {
        if (hit == m_nArrowTracking) {
            // Both pressed flags are set so that OnArrowTimer's check passes for whichever arrow
            // is tracked. They are cleared again just below.
            m_bUpPressed = m_bDownPressed = true; // one more step
            OnArrowTimer();
        }
        m_arrowTimer.stop();
        m_nArrowTracking = htNothing;
        m_bUpPressed = m_bDownPressed = false;
        UpdateArrows();
        update();
        return;
    }
    if (m_bItemPressed) {
        const int source = m_nPressedItem;
        m_bItemPressed = false;
        unsetCursor();
        if (m_bDragging) {
            m_bDragging = false;
            const int target = m_nDropTarget;
            m_nDropTarget = -1;
            // A drop on the item's own place does nothing. Otherwise the owner gets the target as
            // the index and the source in the last field, and a non-zero answer moves the item.
            if (target >= 0 && target != source) {
                const OutBarNotify note{target, {}, GetSelFolder(), source};
                if (Notify(NM_OB_DRAGITEM, note))
                    MoveItem(source, target);
            }
        } else if (hit == htItem && index == source) {
            // A click counts only when released on the same item it started on. It selects the
            // item, restarts the blink cycle and tells the owner.
            m_nSelItem = index;
            m_nAnimSelStep = 0;
            Notify(NM_OB_ITEMCLICK, OutBarNotify{index, {}, GetSelFolder(), -1});
        }
        update();
        return;
    }
    // A click on a header opens that folder.
    if (hit == htFolder && index != GetSelFolder())
        SetSelFolder(index);
}

void CGfxOutBarCtrl::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels a held item, drag or arrow without moving, selecting or scrolling anything.
    // Any other key goes to QWidget.
    if (event->key() == Qt::Key_Escape && (m_bItemPressed || m_nArrowTracking != htNothing)) {
        m_bItemPressed = m_bDragging = false;
        m_nDropTarget = -1;
        m_arrowTimer.stop();
        m_nArrowTracking = htNothing;
        m_bUpPressed = m_bDownPressed = false;
        unsetCursor();
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CGfxOutBarCtrl::resizeEvent(QResizeEvent*)
{
    // The arrow flags are cleared and are recomputed at the next paint or hit test. Every folder's
    // child, shown or not, is fitted to the new inside area.
    m_bUpArrow = m_bDownArrow = false;
    for (int i = 0; i < GetFolderCount(); ++i)
        if (QWidget* child = m_folders[size_t(i)].child)
            child->setGeometry(GetInsideRect());
}

// ---- Context menu

QMenu* CGfxOutBarCtrl::BuildContextMenu(int hitKind, int index)
{
    // The hit kind and index are kept for OnContextCommand, which runs after the menu is gone.
    m_nRightHitKind = hitKind;
    m_nRightHitIndex = index;
    HMENU menu = CreatePopupMenu();
    auto add = [&](const QString& text, int id) { AppendMenu(menu, MF_STRING, UINT(id), text); };
    add(QStringLiteral("Small icon style"), ID_GFX_SMALLICON);
    add(QStringLiteral("Big icon style"), ID_GFX_LARGEICON);
    // Remove and rename use the same command ids for items and folders, and m_nRightHitKind tells
    // them apart. Each section appears only when at least one of its flags is set, so no separator
    // is left on its own.
    if (hitKind == htItem && (m_dwFlags & (fRemoveItems | fEditItems))) {
        AppendMenu(menu, MF_SEPARATOR, 0, QString());
        if (m_dwFlags & fRemoveItems)
            add(QStringLiteral("Delete child item"), ID_GFX_REMOVEITEM);
        if (m_dwFlags & fEditItems)
            add(QStringLiteral("Rename chile item"), ID_GFX_RENAMEITEM);
    } else if (hitKind == htFolder && (m_dwFlags & (fRemoveGroups | fEditGroups))) {
        AppendMenu(menu, MF_SEPARATOR, 0, QString());
        if (m_dwFlags & fRemoveGroups)
            add(QStringLiteral("Delete this directory"), ID_GFX_REMOVEITEM);
        if (m_dwFlags & fEditGroups)
            add(QStringLiteral("Rename this directory"), ID_GFX_RENAMEITEM);
    }
    const int count = GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        const UINT id = GetMenuItemID(menu, pos);
        bool enabled = true;
        // Separators have id 0 and are skipped. Other commands start enabled, and
        // OnUpdateContextCommand may grey them.
        if (id != 0) {
            OnUpdateContextCommand(id, enabled);
            EnableMenuItem(menu, UINT(pos), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
        }
    }
    return menu;
}

void CGfxOutBarCtrl::OnUpdateContextCommand(unsigned id, bool& enabled) const
{
    // Only the two view commands are greyed, each while its own view is already active. Other ids
    // keep the value passed in.
    if (id == unsigned(ID_GFX_SMALLICON))
        enabled = !IsSmallIconView();
    else if (id == unsigned(ID_GFX_LARGEICON))
        enabled = IsSmallIconView();
}

void CGfxOutBarCtrl::OnContextCommand(int id)
{
    switch (id) {
    case ID_GFX_SMALLICON:
        SetSmallIconView(true);
        break;
    case ID_GFX_LARGEICON:
        SetSmallIconView(false);
        break;
    case ID_GFX_REMOVEITEM:
        // Any other kind, such as a right-click on empty space, does nothing.
        if (m_nRightHitKind == htFolder)
            RemoveFolder(m_nRightHitIndex);
        else if (m_nRightHitKind == htItem)
            RemoveItem(m_nRightHitIndex);
        break;
    case ID_GFX_RENAMEITEM:
        if (m_nRightHitKind == htFolder)
            StartFolderRename(m_nRightHitIndex);
        else if (m_nRightHitKind == htItem)
            StartItemRename(m_nRightHitIndex);
        break;
    default:
        break;
    }
}

bool CGfxOutBarCtrl::event(QEvent* event)
{
    // Window-style messages sent to the bar get the default handling, and its result is stored in
    // the event. Every other event goes to QWidget.
    if (event->type() == WinMessageEvent::EventType()) {
        auto* msg = static_cast<WinMessageEvent*>(event);
        msg->result = DefWindowProc(this, msg->message, msg->wParam, msg->lParam);
        return true;
    }
    return QWidget::event(event);
}

void CGfxOutBarCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    int index = -1;
    const int hit = HitTest(event->pos(), &index);
    HMENU menu = BuildContextMenu(hit, index);
    // Drawn with the pictures of the bar's toolbar; a missing toolbar leaves
    // plain rows.
    CIconMenu icons;
    icons.LoadToolbar(kContextMenuToolbar);
    icons.ConvertToOwnerDraw(menu);
    icons.UpdateItems(menu, [this](UINT id, bool& enabled, bool&) { OnUpdateContextCommand(id, enabled); });
    // The guard detects the bar being destroyed while the menu is open. An id of 0 means no
    // command was chosen.
    QPointer<CGfxOutBarCtrl> self(this);
    const UINT id = TrackPopupMenuEx(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, event->globalPos().x(),
        event->globalPos().y(), this);
    // The menu is destroyed before the command runs. The command needs only the hit kind and index
    // stored by BuildContextMenu.
    DestroyMenu(menu);
    if (self && id != 0)
        OnContextCommand(int(id));
}

} // namespace ulv
