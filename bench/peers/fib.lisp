;; fib 25 by double recursion, answer 75025
(defun fib (n) (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2)))))
(let ((r (fib 25)))
  (cond ((= r 75025) (write-line "ok") (ext:exit 0))
        (t (format t "~a~%" r) (ext:exit 1))))
