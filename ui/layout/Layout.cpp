/*
 * Keeps a layout's parent pointer and its rectangle, which starts unplaced; resize notices from
 * children are ignored unless a layout overrides them.
 */
#include "ui/layout/Layout.h"

namespace Ombra {
namespace Client {
namespace UI {

CLayout::CLayout()
    : m_layoutParent(nullptr), m_layoutRect{0, 0, kUnplacedExtent, kUnplacedExtent} {}

void CLayout::SetParentSkinwork(ISkinwork* parent) { m_layoutParent = parent; }

RECT CLayout::GetRectangle() { return m_layoutRect; }

void CLayout::NotifyChildResized(ISkinwork*, SIZE) {}

}  // namespace UI
}  // namespace Client
}  // namespace Ombra
