; fib 25 by double recursion, answer 75025
(define (fib n) (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2)))))
(set 'r (fib 25))
(if (= r 75025) (begin (println "ok") (exit 0)))
(println r)
(exit 1)
