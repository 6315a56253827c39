#include "tests/game_travel/travel_fixture.hpp"
