// The preferences file as read at every start.
#include "engine/resources/prefs.h"
#include "fuzz_target.h"

ZQ_FUZZ_TARGET(prefs) {
  engine::PlayerPrefs::CheckText(std::string(zq_fuzz::AsText(data, size)));
  return 0;
}
