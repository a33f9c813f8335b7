// Export switch of the item catalogue's classes: Item.dll builds with OMBRA_ITEM_BUILD and
// exports them; the host and the tests import them through Item.dll's import library.
#pragma once

#if defined(OMBRA_ITEM_BUILD)
#define OMBRA_ITEM_API __declspec(dllexport)
#else
#define OMBRA_ITEM_API __declspec(dllimport)
#endif

class TiXmlElement;
