#pragma once

// The ids of the eight automatable parameters, as the host, the state and the knobs know them.
namespace paramid
{
inline constexpr const char* fade = "fade";
inline constexpr const char* swing = "swing";
inline constexpr const char* human = "human";
inline constexpr const char* density = "density";
inline constexpr const char* mix = "mix";
inline constexpr const char* afinar = "afinar";
inline constexpr const char* espacio = "espacio";
inline constexpr const char* salida = "salida";
// Not one of the eight: the processor's own bypass, which hosts show as their bypass switch.
inline constexpr const char* bypass = "bypass";
} // namespace paramid
