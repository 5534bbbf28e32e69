#pragma once
// One row of the UI picture tables: which bundle holds a UI picture and under
// which asset name. Rows are made by the UI root's tables and never change.
#include <string>

namespace assets {

class UIABConfigClass {
 public:
  UIABConfigClass(int id, std::string abName, std::string assetName)
      : id_(id), abName_(std::move(abName)), assetName_(std::move(assetName)) {}
  int ID() const { return id_; }
  const std::string& ABName() const { return abName_; }
  const std::string& AssetName() const { return assetName_; }

 private:
  int id_;
  std::string abName_;
  std::string assetName_;
};

}  // namespace assets
