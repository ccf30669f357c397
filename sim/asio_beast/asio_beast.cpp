// Asio's and Beast's own non-template functions, compiled once here rather than again in every
// file of the reference host that includes them.
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
