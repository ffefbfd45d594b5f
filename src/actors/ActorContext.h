// What the game object hands every actor collection when it builds it: the layers it draws
// through and reads buttons from, and the game's random source. Each collection keeps the
// references it uses; nothing reaches a layer any other way.
#pragma once

class Chdraw;
class Chinput;
class Random;

struct ActorContext {
  Chdraw& draw;
  Chinput& input;
  Random& random;
};
