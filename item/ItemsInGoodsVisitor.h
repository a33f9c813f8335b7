// IItemsInGoodsVisitor: implemented by the host to list the items of one goods entry
// (CGoodsMetadata::Accept). Called on the caller's thread, during Accept only; the host owns
// it and it is never deleted through this interface.
#pragma once

namespace Ombra {
namespace Client {
namespace Lobby {
namespace Item {

class IItemsInGoodsVisitor {
 public:
  // One item of the goods and how many of it; false stops the walk.
  virtual bool Visit(int itemId, int count) = 0;

 protected:
  ~IItemsInGoodsVisitor() {}
};

}  // namespace Item
}  // namespace Lobby
}  // namespace Client
}  // namespace Ombra
