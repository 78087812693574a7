// A designator held as a view into the text it was found in, copied only when that text goes away.
#pragma once

#include <string>
#include <string_view>

namespace tolvane {

/// Makes `view` independent of the text it was found in, copying it into `own` where it is not
/// there already.
inline void keep(std::string_view& view, std::string& own) {
  if (view.data() == own.data()) return;
  own.assign(view);
  view = own;
}

/// A designator the reader holds on to: a view into the text being parsed, so that most records
/// cost no copy, made independent of that text before it goes away.
class HeldName {
 public:
  void set(std::string_view name) { view_ = name; }
  [[nodiscard]] std::string_view get() const { return view_; }
  /// Makes the name independent of the text it was found in.
  void keep() { tolvane::keep(view_, own_); }

 private:
  std::string_view view_;
  std::string own_;
};

}  // namespace tolvane
