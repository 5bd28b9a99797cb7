/*
 * Asks order::RandomUpperLetters for fifteen letters and returns them as they come.
 */
#include "requests/request_name.h"

#include "order/order_uuid.h"

namespace mirvo::requests {

std::string RandomRequestName() { return order::RandomUpperLetters(15); }

}  // namespace mirvo::requests
