// Contracts: a name, an at sign and the vendor's domain, which is a build setting. Components
// name a contract by its name part.
#pragma once

#include <string>
#include <string_view>

#ifndef TARNWICK_CONTRACT_DOMAIN
#error "TARNWICK_CONTRACT_DOMAIN is set by the build"
#endif

inline constexpr char kContractDomain[] = TARNWICK_CONTRACT_DOMAIN;

inline std::string MakeContract(std::string_view name) {
  std::string contract(name);
  contract += '@';
  contract += kContractDomain;
  return contract;
}
